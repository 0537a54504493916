#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.h"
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
    "Show display: Display 1 (DISPLAY1) - ",
    "No projects found. Looked in: ",
    "Startup: project loaded.",
    "WHAT'S NEW in 0.98.340-experimental1: ",
    "Startup: control window built.",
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
  };
  const Case cases[] = {
      {{"--mcp-stdio"}, "", false},
      {{"--mcp-stdio", "extra"}, "starting (software renderer, no GPU)", true},
      {{"--mcp-stdio", "--ctl=status"}, "local control unavailable", false},
      {{"--lw-spatial-audio-helper"}, "spatial audio helper", false},
      {{"--lw-spatial-audio-helper", "x"}, "starting (software renderer, no GPU)", true},
      {{"--vision-analyze", "room.png"}, "{\"ok\":false", false},
  };
  for (const auto& c : cases) {
    Program p(c.args, {"LW_PLATFORM=headless"});
    if (!p.started()) GTEST_SKIP() << "the program is not built";
    if (c.gui) {
      ASSERT_TRUE(p.waitFor("entering the message loop.")) << c.args[0] << "\n" << p.text();
      EXPECT_EQ(p.closeAndWait(), 0);
    } else {
      EXPECT_EQ(p.wait(), 0) << c.args[0];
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
  std::vector<std::uint8_t> shot;
  int sw = 0, sh = 0;
  GuiHooks hooks;
  hooks.atStep = [&](std::string_view step) {
    if (step != "loop") return;
    windowSystem().post([&] {  // runs after the first paint
      shot = hs->frame(controlWindow(), sw, sh);
      requestCloseControl();
    });
  };
  EXPECT_EQ(runGui({}, hooks), 0);
  ASSERT_EQ(sw, 1280);
  ASSERT_EQ(sh, 800);
  ASSERT_TRUE(writePng(BgraView{shot.data(), shot.size(), sw, sh}, dir + "/control-window.png"));
  std::vector<std::uint8_t> want(shot.size());
  paintControl(want.data(), sw, sh, "Lumaweave - Built by Corvana", "");
  EXPECT_TRUE(shot == want);
  int lit = 0;  // the title is drawn in the top bar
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

}  // namespace
}  // namespace lw
