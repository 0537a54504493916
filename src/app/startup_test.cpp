#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "audio/beat_factor.h"
#include "calibration/start_run.h"
#include "components/update_check.h"
#include "effects/core/effect_quality.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_resolve.h"
#include "effects/physics/phys_kinds.h"
#include "ui/ui_state.h"
#include "base/data_dir.h"
#include "control/control_client.h"
#include "control/ctl_server.h"
#include "control/ctl_token.h"
#include "platform/canvas.h"
#include "project/project_store.h"
#include "platform/headless_window_system.h"
#include "platform/panic.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "testing/log_capture.h"
#include "testing/png_write.h"
#include "testing/private_x.h"
#include "ui/control_window.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Each expected text must appear after the previous one.
void expectInOrder(const std::string& log, const std::vector<std::string>& want) {
  std::size_t at = 0;
  for (const auto& w : want) {
    std::size_t p = log.find(w, at);
    ASSERT_NE(p, std::string::npos) << "missing or out of order: " << w << "\n--- log ---\n" << log;
    at = p + w.size();
  }
}

const std::vector<std::string> kStartupLines = {
    "===== RUN Lumaweave - Built by Corvana 0.98.340-experimental1 started ",
    "Lumaweave - Built by Corvana 0.98.340-experimental1 starting (software renderer, no GPU)",
    "Startup: displays + settings next.",
    "Startup: settings loaded (effect quality: Draft (fastest), beat-advance: false).",
    "Startup: control socket started.",
    "Startup: projects scanned.",
    "Display 1: DISPLAY1 ",
    "No projects found. Looked in: ",
    "Startup: project loaded.",
    "WHAT'S NEW in 0.98.340-experimental1: ",
    "Startup: control window built.",
    // One display, the main screen: the show window stays closed.
    "Show window not opened automatically: no free display (every connected display is the main screen).",
    "Startup: auto-open check done.",
    "Startup: background jobs running, entering the message loop.",
};

// The program, run as a child process with its own data folder.
class Program {
 public:
  Program(std::vector<std::string> args, std::vector<std::string> env) {
    dir_ = testing::makeTempDir("lwapp");
    std::vector<std::string> argv{(executableDir() / "lumaweave").string()};
    if (!fs::exists(argv[0])) return;
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back("LOCALAPPDATA=" + dir_);
    env.push_back("LW_CTL_TEST_PORT=0");
    auto c = ChildProcess::start(argv, env);
    if (c) child_ = std::move(*c);
  }
  bool started() const { return child_ != nullptr; }
  std::string text() const {
    return child_->output() + slurp(fs::path(dir_) / "Lumaweave" / "lumaweave-native.log");
  }
  bool waitFor(const std::string& needle) {
    return child_->readUntil([&](const std::string&) { return text().find(needle) != std::string::npos; }, 30s);
  }
  std::optional<int> closeAndWait() {
    child_->terminate();
    return child_->wait(30s);
  }
  std::optional<int> wait() { return child_->wait(30s); }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::unique_ptr<ChildProcess> child_;
};

TEST(Program, HeadlessRunLogsStartupInOrderAndClosesOnSigterm) {
  Program p({}, {"LW_PLATFORM=headless"});
  if (!p.started()) GTEST_SKIP() << "the program is not built";
  ASSERT_TRUE(p.waitFor("entering the message loop.")) << p.text();
  EXPECT_EQ(p.closeAndWait(), 0);
  const std::string log = p.text();
  auto lines = kStartupLines;
  lines.push_back("closed");
  expectInOrder(log, lines);
  // "closed" is the run's last line.
  std::string tail = log.substr(0, log.find_last_not_of("\r\n") + 1);
  EXPECT_TRUE(tail.ends_with("closed")) << log;
}

TEST(Program, WindowLessModes) {
  struct Case {
    std::vector<std::string> args;
    std::string expect;
    bool gui;
    int code = 0;
  };
  const Case cases[] = {
      {{"--mcp-stdio"}, "", false},
      {{"--mcp-stdio", "extra"}, "starting (software renderer, no GPU)", true},
      {{"--mcp-stdio", "--ctl=status"}, "local control unavailable", false},
      {{"--lw-spatial-audio-helper"}, "spatial audio helper", false},
      {{"--lw-spatial-audio-helper", "x"}, "starting (software renderer, no GPU)", true},
      {{"--vision-analyze", "room.png"}, "Offline vision diagnostic failed", false, 1},
  };
  for (const auto& c : cases) {
    Program p(c.args, {"LW_PLATFORM=headless"});
    if (!p.started()) GTEST_SKIP() << "the program is not built";
    if (c.gui) {
      ASSERT_TRUE(p.waitFor("entering the message loop.")) << c.args[0] << "\n" << p.text();
      EXPECT_EQ(p.closeAndWait(), 0);
    } else {
      EXPECT_EQ(p.wait(), c.code) << c.args[0];
    }
    const std::string log = p.text();
    EXPECT_NE(log.find(c.expect), std::string::npos) << c.args[0] << " " << c.args.size() << "\n" << log;
    EXPECT_EQ(log.find("starting (software") != std::string::npos, c.gui) << c.args[0] << "\n" << log;
  }
}

TEST(Program, WithoutADisplayTheRunEndsAtTheControlWindow) {
  Program p({}, {"LW_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
  if (!p.started()) GTEST_SKIP() << "the program is not built";
  EXPECT_EQ(p.wait(), 0);
  const std::string log = p.text();
  expectInOrder(log, {"Window system unavailable: SDL video: ", "Startup: project loaded."});
  EXPECT_EQ(log.find("Startup: control window built."), std::string::npos) << log;
  EXPECT_EQ(log.find("entering the message loop"), std::string::npos) << log;
}

TEST(Program, RealWindowUnderAPrivateXServer) {
  const std::string xwininfo = findExecutable("xwininfo");
  if (xwininfo.empty()) GTEST_SKIP() << "xwininfo missing";
  testing::PrivateX x;
  if (!x.start()) GTEST_SKIP() << "no private X server";
  const std::string display = x.display();

  Program p({}, {"DISPLAY=" + display, "LW_PLATFORM="});
  if (!p.started()) GTEST_SKIP() << "the program is not built";
  ASSERT_TRUE(p.waitFor("entering the message loop.")) << p.text();
  // The window appears once the message loop has flushed its first requests to the server.
  ProcessSpec q;
  q.argv = {xwininfo, "-root", "-tree", "-display", display};
  std::string tree;
  for (int i = 0; i < 100 && tree.find("\"Lumaweave - Built by Corvana\"") == std::string::npos; ++i) {
    if (i) std::this_thread::sleep_for(100ms);
    auto r = runProcess(q, 10s);
    ASSERT_TRUE(r);
    tree = r->out;
  }
  EXPECT_NE(tree.find("\"Lumaweave - Built by Corvana\""), std::string::npos) << tree;
  EXPECT_EQ(p.closeAndWait(), 0) << p.text();
  const std::string log = p.text();
  auto lines = kStartupLines;
  lines[6] = "Display 1: DISPLAY1 1280x800 at 0,0 primary=true";
  lines.push_back("closed");
  expectInOrder(log, lines);
}

// The real program under a private X server, driven by real pointer input: a page link opens its page, a
// group header opens its group, and each step changes what the screen shows.
TEST(Program, RealClicksThroughXdotool) {
  const std::string xdotool = findExecutable("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool missing";
  testing::PrivateX x;
  if (!x.start()) GTEST_SKIP() << "no private X server";
  const std::string display = x.display();
  Program p({}, {"DISPLAY=" + display, "LW_PLATFORM=", "LW_START_WINDOWED=1"});
  if (!p.started()) GTEST_SKIP() << "the program is not built";
  ASSERT_TRUE(p.waitFor("entering the message loop.")) << p.text();
  auto run = [&](std::vector<std::string> args) {
    ProcessSpec q;
    q.argv = {xdotool};
    q.argv.insert(q.argv.end(), args.begin(), args.end());
    auto r = runProcess(q, 10s);
    return r ? r->out : std::string();
  };
  setenv("DISPLAY", display.c_str(), 1);  // xdotool reads it; the child's own copy was set above
  std::string win;
  for (int i = 0; i < 100 && win.empty(); ++i) {
    if (i) std::this_thread::sleep_for(100ms);
    win = run({"search", "--name", "Lumaweave - Built by Corvana"});
    win = win.substr(0, win.find('\n'));
  }
  ASSERT_FALSE(win.empty());
  const std::string out = testing::makeTempDir("lwxdotool");
  auto shot = [&](const std::string& name) {
    std::this_thread::sleep_for(600ms);  // one tick of the window's timer repaints at the latest
    auto px = testing::grabScreen(display, 1280, 800);
    if (!px.empty()) writePng(BgraView{px.data(), px.size(), 1280, 800}, out + "/" + name + ".png");
    return px;
  };
  auto click = [&](int cx, int cy) {
    run({"mousemove", "--window", win, std::to_string(cx), std::to_string(cy), "click", "1"});
  };
  const auto boot = shot("guided-setup");
  ASSERT_FALSE(boot.empty());
  click(100, 198);  // third navigation row: "Calibrate projector"
  ASSERT_TRUE(p.waitFor("Page opened: Calibrate projector image")) << p.text();
  const auto calibrate = shot("calibrate");
  EXPECT_NE(boot, calibrate);
  click(100, 390);  // the closed "Show" group's header opens it
  const auto opened = shot("show-group-open");
  EXPECT_NE(calibrate, opened);
  // The rows under the header are links of that group now (the column's row height depends on how many
  // system monitor lines this machine shows, so any of its first pages may be under the pointer).
  click(100, 422);
  ASSERT_TRUE(p.waitFor("Page opened: Calibrate projector image\r\n")) << p.text();
  std::string last;
  for (int i = 0; i < 100 && last.empty(); ++i) {
    const std::string log = p.text();
    const auto at = log.rfind("Page opened: ");
    if (at != std::string::npos && log.compare(at, 38, "Page opened: Calibrate projector image") != 0) {
      last = log.substr(at + 13, log.find_first_of("\r\n", at) - at - 13);
    }
    if (last.empty()) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(last == "Show" || last == "Auto Show" || last == "Timeline & beat") << last;
  shot("show-group-page");
  unsetenv("DISPLAY");
  EXPECT_EQ(p.closeAndWait(), 0) << p.text();
}

TEST(Program, LosingTheDisplayEndsTheRunWithItsLine) {
  testing::PrivateX x;
  if (!x.start()) GTEST_SKIP() << "no private X server";
  Program p({}, {"DISPLAY=" + x.display(), "LW_PLATFORM="});
  if (!p.started()) GTEST_SKIP() << "the program is not built";
  ASSERT_TRUE(p.waitFor("entering the message loop.")) << p.text();
  x.kill();
  EXPECT_EQ(p.wait(), 1);
  EXPECT_NE(p.text().find("The connection to the display was lost; the program closes."), std::string::npos)
      << p.text();
}

// In-process runs with the headless window system.
class GuiRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<HeadlessWindowSystem>();
    hs = h.get();
    prev = setWindowSystem(std::move(h));
    dir = testing::makeTempDir("lwgui");
    setDataDirForTest(dir);
    app().dataDir = dataDir();
    setCtlPortForTest(0);
  }
  void TearDown() override {
    setDataDirForTest({});
    setWindowSystem(std::move(prev));
  }
  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prev;
  std::string dir;
};

TEST_F(GuiRun, PanicAfterTheLogOpensIsShownAndTheExitActionStillRuns) {
  // This run never listened, so the token file of the copy that listens stays.
  const fs::path theirs = app().dataDir / "ctl-token.bin";  // another instance's
  std::ofstream(theirs) << "t2";

  testing::LogCapture cap;
  GuiHooks hooks;
  hooks.atStep = [](std::string_view step) {
    if (step == "settings") panic("injected failure");
  };
  EXPECT_EQ(runGui({}, hooks), 0);
  const std::string log = cap.text() + slurp(app().dataDir / "lumaweave-native.log");
  EXPECT_NE(log.find("PANIC injected failure"), std::string::npos) << log;
  EXPECT_EQ(log.find("closed"), std::string::npos);
  auto boxes = hs->boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Lumaweave - Built by Corvana");
  EXPECT_EQ(boxes[0].text, "The program hit an error and will close.\n\ninjected failure\n\nThe log is in " + app().dataDir.string());
  EXPECT_TRUE(fs::exists(theirs));
}

TEST_F(GuiRun, AControlWindowThatCannotBeBuiltIsShownAndEndsTheRun) {
  const fs::path ours = app().dataDir / "ctl-token.bin";
  ASSERT_TRUE(ctlPersistToken(app().dataDir, "t"));  // as the listening copy does
  hs->failNextCreate("no window today");
  testing::LogCapture cap;
  EXPECT_EQ(runGui({}), 0);
  const std::string log = cap.text() + slurp(app().dataDir / "lumaweave-native.log");
  auto boxes = hs->boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Lumaweave - Built by Corvana");
  EXPECT_EQ(boxes[0].text, "control window: no window today");
  EXPECT_EQ(log.find("Startup: control window built."), std::string::npos) << log;
  EXPECT_EQ(log.find(" closed\r\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(ours));
}

TEST_F(GuiRun, ScreenshotEqualsTheControlPaintingAndNotesLogOncePerVersion) {
  updateSettings([](nativeSettings& s) {
    s.NoMonitor = true;
    s.LastVer.clear();
  });
  testing::LogCapture cap;
  std::vector<std::uint8_t> shot, want;
  int sw = 0, sh = 0;
  RectXYWH pr;
  GuiHooks hooks;
  hooks.atStep = [&](std::string_view step) {
    if (step != "loop") return;
    windowSystem().post([&] {  // runs after the first paint
      shot = hs->frame(controlWindow(), sw, sh);
      want.resize(shot.size());
      paintControl(want.data(), sw, sh);  // the same state painted again
      pr = uiSt().previewRect;
      requestCloseControl();
    });
  };
  EXPECT_EQ(runGui({}, hooks), 0);
  // The default display's work area (1920 x 1040) leaves room for the window's own size and place.
  ASSERT_EQ(sw, 1240);
  ASSERT_EQ(sh, 840);
  ASSERT_TRUE(writePng(BgraView{shot.data(), shot.size(), sw, sh}, dir + "/control-window.png"));
  // The preview view sits over the painting, black while no frame has been rendered.
  ASSERT_GT(pr.w * pr.h, 0);
  for (int y = pr.y; y < pr.y + pr.h; ++y) {
    for (int x = pr.x; x < pr.x + pr.w; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * sw + x) * 4;
      ASSERT_EQ(shot[at] | shot[at + 1] | shot[at + 2], 0) << x << "," << y;
      std::memset(&want[at], 0, 4);
      shot[at + 3] = 0;
    }
  }
  EXPECT_TRUE(shot == want);
  int lit = 0;  // the brand label and the top bar's captions
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 400; ++x) lit += shot[(static_cast<std::size_t>(y) * sw + x) * 4 + 1] > 200;
  }
  EXPECT_GT(lit, 100);

  hooks.atStep = [](std::string_view step) {
    if (step == "loop") requestCloseControl();
  };
  EXPECT_EQ(runGui({}, hooks), 0);
  const std::string log = cap.text() + slurp(app().dataDir / "lumaweave-native.log");
  EXPECT_EQ(testing::countOf(log, " closed\r\n"), 2) << log;
  expectInOrder(log, {"UITRACE create req=1240x840 at=60,40 workarea=1920x1040 scale=1.000",
                      "UITRACE created client=1240x840", "UITRACE post-show client=1240x840 scale=1.000",
                      "Window: opened maximized on this screen (drag it smaller and close it that way to start "
                      "un-maximized next time).",
                      "Startup: control window built."});
  EXPECT_EQ(testing::countOf(log, "WHAT'S NEW in 0.98.340-experimental1: the window shell"), 1) << log;
  EXPECT_EQ(log.find("saved on exit"), std::string::npos) << log;  // no project, no save
}

TEST_F(GuiRun, TheShownProjectIsSavedOnExit) {
  const std::string local = testing::makeTempDir("lwlocal");
  setenv("LOCALAPPDATA", local.c_str(), 1);
  const fs::path file = fs::path(local) / "Lumaweave" / "projects" / "porch.json";
  fs::create_directories(file.parent_path());
  Project p;
  p.name = "Porch";
  ASSERT_TRUE(p.save(file));
  const auto before = fs::last_write_time(file);
  fs::last_write_time(file, before - std::chrono::hours(1));

  testing::LogCapture cap;
  GuiHooks hooks;
  hooks.atStep = [](std::string_view step) {
    if (step == "loop") requestCloseControl();
  };
  EXPECT_EQ(runGui({}, hooks), 0);
  unsetenv("LOCALAPPDATA");
  const std::string log = cap.text() + slurp(app().dataDir / "lumaweave-native.log");
  expectInOrder(log, {"Loaded project \"Porch\"", "Startup: project loaded.", "Project saved on exit.", " closed\r\n"});
  EXPECT_GT(fs::last_write_time(file), before - std::chrono::hours(1));
  auto back = loadProject(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "Porch");
}

// The "Startup:" lines of a log, from that word to the end of each line.
std::vector<std::string> startupLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto p = line.find("Startup: "); p != std::string::npos) out.push_back(line.substr(p));
  }
  return out;
}

// What one run added to the log file (the run reopens the log in the data folder).
std::string logSince(std::size_t from) {
  const std::string all = slurp(app().dataDir / "lumaweave-native.log");
  return from < all.size() ? all.substr(from) : "";
}
std::size_t logSize() { return slurp(app().dataDir / "lumaweave-native.log").size(); }

GuiHooks closeAtLoop() {
  GuiHooks hooks;
  hooks.atStep = [](std::string_view step) {
    if (step == "loop") requestCloseControl();
  };
  return hooks;
}

TEST_F(GuiRun, StartupStepsRunInOrderAndApplyTheSettings) {
  updateSettings([](nativeSettings& s) {
    s.EffectQuality = 7;  // clamped to the last level
    s.BeatAdvance = true;
    s.BeatSens = "calm";
    s.ClapTrigger = "burst";
    s.ClassicFx = true;
  });
  testing::LogCapture cap;
  std::size_t catalogueAtWindow = 0;
  bool releaseKindsAtWindow = false;
  GuiHooks hooks = closeAtLoop();
  auto close = hooks.atStep;
  hooks.atStep = [&](std::string_view step) {
    if (step == "control window") {
      catalogueAtWindow = app().services.catalogue ? app().services.catalogue().size() : 0;
      releaseKindsAtWindow = physReg().kinds.size() > 51;  // the released models joined the built-ins
    }
    close(step);
  };
  EXPECT_EQ(runGui({}, hooks), 0);
  const std::string log = logSince(0);
  const std::vector<std::string> want = {
      "Startup: displays + settings next.",
      "Startup: settings loaded (effect quality: Ultra (sharpest), beat-advance: true).",
      "Startup: control socket started.",
      "Startup: projects scanned.",
      "Startup: project loaded.",
      "Startup: control window built.",
      "Startup: auto-open check done.",
      "Startup: background jobs running, entering the message loop.",
  };
  EXPECT_EQ(startupLines(log), want) << log;
  std::string tail = log.substr(0, log.find_last_not_of("\r\n") + 1);
  EXPECT_TRUE(tail.ends_with("closed")) << log;

  EXPECT_GT(catalogueAtWindow, 133u);
  EXPECT_EQ(catalogueAtWindow, fxCatalog().size());
  EXPECT_TRUE(releaseKindsAtWindow);
  EXPECT_EQ(fxCatalog()[133].id, "zever:animal-humpback-whale");  // the family rows survive the later steps
  EXPECT_DOUBLE_EQ(beatFactor(), 2.2);
  EXPECT_EQ(clapMode(), "burst");
  EXPECT_EQ(effectQualityLevel(), 2);
  EXPECT_FALSE(fxModernAliasOn());
  fxApplyClassicFx(false);
}

TEST_F(GuiRun, APrivateMediaFailureIsShownAndStartUpGoesOn) {
  testing::LogCapture cap;
  EXPECT_EQ(runGui({"--private-ferrow-pack"}, closeAtLoop()), 0);
  const std::string log = logSince(0);
  expectInOrder(log, {"Startup: settings loaded", "Private Ferrow import failed: --private-ferrow-pack needs a path",
                      "Startup: control socket started.", "entering the message loop."});
  bool shown = false;
  for (const auto& b : hs->boxes()) {
    shown |= b.title == "Lumaweave - Built by Corvana" &&
             b.text ==
                 "Private Ferrow media import failed. Your previous media and shows are unchanged.\n\n"
                 "--private-ferrow-pack needs a path";
  }
  EXPECT_TRUE(shown);
}

TEST_F(GuiRun, EnvironmentTestHooks) {
  const char* vars[] = {"LW_TEST_BANNERS", "LW_START_PAGE",    "LW_START_RUN",       "LW_START_SCROLL",
                        "LW_SEED_DEMO_SURFACE", "LW_EXPORT_TEST", "LW_DDM_VISUAL_TEST", "LW_OPEN_CATALOG"};
  const std::string loop = "Startup: background jobs running";
  struct Case {
    std::vector<std::pair<const char*, const char*>> env;
    int page, scroll;
    std::string run;
    std::vector<std::string> logged;  // in order, around the loop line
    int testOnlyLines;
  };
  const Case cases[] = {
      {{}, 0, 0, "", {loop}, 0},
      {{{"LW_START_PAGE", "physics"}},
       24, 0, "",
       {"TEST ONLY: LW_START_PAGE=\"physics\" - booting on page 24. Rendering inspection only; no click flow is "
        "proven by this.",
        loop},
       1},
      {{{"LW_START_PAGE", "SHOW"}, {"LW_START_RUN", "run \"7\""}, {"LW_START_SCROLL", "-40"}},
       1, -40, "run \"7\"",
       {"booting on page 1.", "TEST ONLY: LW_START_RUN=\"run \\\"7\\\"\" - preselecting that saved run.",
        "TEST ONLY: LW_START_SCROLL=-40.", loop},
       3},
      {{{"LW_START_PAGE", "Settings"}, {"LW_START_SCROLL", "12px"}}, 22, 0, "", {"booting on page 22.", loop}, 1},
      {{{"LW_START_PAGE", "no such page"}, {"LW_START_RUN", "r"}, {"LW_START_SCROLL", "5"}}, 0, 0, "", {loop}, 0},
      {{{"LW_OPEN_CATALOG", "1"}, {"LW_SEED_DEMO_SURFACE", "1"}},
       0, 0, "",
       {loop,
        "TEST ONLY: seeded a one-wall 640x360 demo project (LW_SEED_DEMO_SURFACE) - exports still write 1920x1080 "
        "via the fit path. Rendering inspection only; not a real calibrated project.",
        "TEST ONLY: LW_OPEN_CATALOG=1 - catalog browser opened for rendering inspection; no click flow is proven by "
        "this."},
       2},
      {{{"LW_OPEN_CATALOG", "true"}}, 0, 0, "", {loop}, 0},
      {{{"LW_OPEN_CATALOG", "01"}}, 0, 0, "", {loop}, 0},
      {{{"LW_TEST_BANNERS", "1"}},
       0, 0, "",
       {"TEST ONLY: LW_TEST_BANNERS set - banner states are fabricated for layout inspection, NOT real.", loop},
       1},
  };
  for (const auto& c : cases) {
    for (const char* v : vars) unsetenv(v);
    for (const auto& [k, v] : c.env) setenv(k, v, 1);
    resetUiStateForTesting();
    setStartRunName("");
    app().upd.reset();
    app().lastGoodNote.clear();
    const std::size_t from = logSize();
    int page = -1, scroll = -1, scrollPage = -2;  // as the hooks left them, before the first page is laid out
    GuiHooks hooks = closeAtLoop();
    hooks.atStep = [&, close = hooks.atStep](std::string_view step) {
      if (step == "loop") {
        page = uiSt().page;
        scroll = uiSt().scroll;
        scrollPage = uiSt().scrollPage;
      }
      close(step);
    };
    EXPECT_EQ(runGui({}, hooks), 0);
    const std::string log = logSince(from);
    const std::string name = c.env.empty() ? "none" : std::string(c.env[0].first) + "=" + c.env[0].second;
    EXPECT_EQ(page, c.page) << name;
    EXPECT_EQ(scroll, c.scroll) << name;
    // Without a start scroll the scroll's page is the layout pass's business.
    if (c.scroll) EXPECT_EQ(scrollPage, c.page) << name;
    EXPECT_EQ(startRunName(), c.run) << name;
    EXPECT_EQ(testing::countOf(log, "TEST ONLY: "), c.testOnlyLines) << name << "\n" << log;
    expectInOrder(log, c.logged);
    const bool banners = !c.env.empty() && std::string(c.env[0].first) == "LW_TEST_BANNERS";
    EXPECT_EQ(app().upd ? app().upd->Version : "", banners ? "9.99.9-test" : "") << name;
    EXPECT_EQ(app().lastGoodNote, banners ? "test fixture note: the last verified-good calibration loaded." : "");
    if (banners) {
      EXPECT_EQ(app().lastTest().first.Verdict, "BAD");
      EXPECT_EQ(app().lastTest().first.Why, "test fixture - the camera saw 2 of 12 dots.");
    }
  }
  for (const char* v : vars) unsetenv(v);
}

}  // namespace
}  // namespace lw
