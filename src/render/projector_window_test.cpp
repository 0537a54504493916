#include "render/projector_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "base/settings.h"
#include "platform/headless_window_system.h"
#include "render/player.h"
#include "render/render_loop.h"
#include "render/scene_paint.h"
#include "render/show_display.h"
#include "render/show_output.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::logged;
using testing::takeLogLines;

Monitor mon(std::string name, int x, int y, int w, int h, bool primary, std::string id) {
  return Monitor{x, y, w, h, std::move(name), primary, std::move(id)};
}

class ProjectorWindowTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prevWs;
  std::unique_ptr<ShowOutput> out;

  void SetUp() override {
    unsetenv("LW_NO_AUTOPROJ");
    takeLogLines();
    freshProcess();
  }
  void TearDown() override {
    if (out && out->proj.load()) closeProjector(*out);
    out.reset();
    setWindowSystem(std::move(prevWs));
    setScenePainter(nullptr);
  }
  // A new run of the program: a fresh window system and show output over the same data folder.
  void freshProcess(std::vector<Monitor> displays = {mon("DISPLAY1", 0, 0, 1920, 1080, true, "main"),
                                                     mon("DISPLAY2", 1920, 0, 320, 180, false, "proj")}) {
    if (out && out->proj.load()) out->proj.store(0);  // the old process just vanished
    auto ws = std::make_unique<HeadlessWindowSystem>();
    hs = ws.get();
    hs->setDisplays(std::move(displays));
    auto old = setWindowSystem(std::move(ws));
    if (!prevWs) prevWs = std::move(old);
    out = std::make_unique<ShowOutput>();
    out->dataDir = dir.path();
    out->settings = &store;
  }
  void saveChoice(std::string name, std::string id) {
    store.update([&](nativeSettings& s) {
      s.Monitor = std::move(name);
      s.MonitorID = std::move(id);
    });
  }
  // Runs what is queued for the GUI thread (and what that queues in turn).
  void pump() {
    for (int i = 0; i < 4; ++i) {
      hs->post([this] { hs->quit(0); });
      hs->runLoop();
    }
  }
  Rect rectOf(WindowId w) {
    Rect r;
    hs->windowRect(w, r);
    return r;
  }
};

TEST_F(ProjectorWindowTest, StartUpOpensOnTheChosenDisplayAndStamps) {
  saveChoice("DISPLAY2", "proj");
  autoOpenProjector(*out);
  const WindowId w = out->proj.load();
  ASSERT_NE(w, 0u);
  EXPECT_TRUE(out->projOpen);
  EXPECT_EQ(hs->title(w), "Projector");
  EXPECT_TRUE(hs->visible(w));
  const Rect r = rectOf(w);
  EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::make_tuple(1920, 0, 320, 180));
  EXPECT_EQ(out->projMonID, "proj");
  EXPECT_FALSE(showOpenStamp(dir.path()).empty());
  // The pointer disappears over the show, not over other windows such as the preview.
  EXPECT_TRUE(hs->hidesCursorOver(w));
  auto other = hs->createWindow(WindowSpec{}, [](WindowId, const WindowEvent&) {});
  ASSERT_TRUE(other.has_value());
  EXPECT_FALSE(hs->hidesCursorOver(*other));
  hs->destroyWindow(*other);
  const auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "Reopening the show window on DISPLAY2 (the display you used last time)."));
  EXPECT_TRUE(logged(lines, "Open projector: display 1 is DISPLAY1 1920x1080 at 0,0 (main screen) id=main"));
  EXPECT_TRUE(logged(lines, "Projector window opened on display 2 (DISPLAY2) 320x180 at 1920,0. Esc closes it."));
  EXPECT_TRUE(logged(lines, "Show window check: Windows placed it at 1920,0-2240,180 (visible=true)."));
  EXPECT_TRUE(logged(lines,
                     "Startup: nothing resumed automatically (no project is loaded) - the projector stays dark. Press "
                     "Play for the show, or use the White screen / Work light buttons when you want a plain white "
                     "frame."));
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("forcing") != std::string::npos; }));

  // Opening again replaces the window: the old one is gone and the output generation moved on.
  const auto gen = out->demoOutputGen.load();
  EXPECT_EQ(openProjector(*out), "");
  EXPECT_FALSE(hs->isWindow(w));
  EXPECT_NE(out->proj.load(), w);
  EXPECT_GT(out->demoOutputGen.load(), gen);
  EXPECT_TRUE(hs->hidesCursorOver(out->proj.load()));
}

TEST_F(ProjectorWindowTest, RenumberedDisplaysResolveById) {
  saveChoice("DISPLAY2", "proj");
  // The projector is now the first display, and another screen took its old name.
  freshProcess({mon("DISPLAY1", -1280, 0, 1280, 720, false, "proj"), mon("DISPLAY2", 0, 0, 1920, 1080, true, "main")});
  autoOpenProjector(*out);
  ASSERT_NE(out->proj.load(), 0u);
  const Rect r = rectOf(out->proj.load());
  EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::make_tuple(-1280, 0, 1280, 720));
  EXPECT_TRUE(logged(takeLogLines(),
                     "Show window moved: the display you used last time. Opening on DISPLAY1 (1280x720). If that is the "
                     "wrong screen, press Esc and pick another display on the Show page."));
  EXPECT_EQ(store.get().Monitor, "DISPLAY1");

  // Without a saved id, a display of the saved name but another size is not taken for the old one.
  closeProjector(*out);
  store.update([](nativeSettings& s) {
    s.Monitor = "DISPLAY2";
    s.MonitorID.clear();
    s.MonitorWH = {1280, 720};
  });
  autoOpenProjector(*out);
  EXPECT_TRUE(logged(takeLogLines(),
                     "Show window moved: the display you used last time is not connected (displays may have been "
                     "renumbered), so the biggest other display was picked. Opening on DISPLAY1 (1280x720). If that is "
                     "the wrong screen, press Esc and pick another display on the Show page."));
}

TEST_F(ProjectorWindowTest, ACrashWithTheWindowOpenSuppressesExactlyOneReopen) {
  saveChoice("DISPLAY2", "proj");
  autoOpenProjector(*out);
  ASSERT_NE(out->proj.load(), 0u);
  const std::string stamp = showOpenStamp(dir.path());
  ASSERT_FALSE(stamp.empty());

  freshProcess();  // the run ended without closing the window
  takeLogLines();
  autoOpenProjector(*out);
  EXPECT_EQ(out->proj.load(), 0u);
  EXPECT_TRUE(hs->windows().empty());
  EXPECT_EQ(showOpenStamp(dir.path()), "");
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{
                                "Not reopening the show window automatically: the last session ended while it was open (" +
                                stamp + "). Open it from the Show page when you are ready."});

  freshProcess();  // the next run opens as usual
  autoOpenProjector(*out);
  EXPECT_NE(out->proj.load(), 0u);
}

TEST_F(ProjectorWindowTest, OpeningRefusalsAndSwitches) {
  store.update([](nativeSettings& s) { s.NoAutoProj = true; });
  autoOpenProjector(*out);
  EXPECT_EQ(out->proj.load(), 0u);
  EXPECT_TRUE(takeLogLines().empty());
  store.update([](nativeSettings& s) { s.NoAutoProj = false; });
  setenv("LW_NO_AUTOPROJ", "1", 1);
  autoOpenProjector(*out);
  unsetenv("LW_NO_AUTOPROJ");
  EXPECT_EQ(out->proj.load(), 0u);
  EXPECT_TRUE(takeLogLines().empty());

  freshProcess({mon("DISPLAY1", 0, 0, 1920, 1080, true, "main")});
  autoOpenProjector(*out);
  EXPECT_EQ(out->proj.load(), 0u);
  EXPECT_TRUE(logged(takeLogLines(),
                     "Show window not opened automatically: no free display (every connected display is the main "
                     "screen)."));

  freshProcess({});
  EXPECT_EQ(openProjector(*out), "no display is selected");
  EXPECT_TRUE(logged(takeLogLines(),
                     "No display selected (picked index 0, 0 displays found). Pick the projector display in the top "
                     "bar and press Open projector again."));

  freshProcess();
  hs->failNextCreate("no more windows");
  out->selectedDisplay = 1;
  EXPECT_EQ(openProjector(*out), "the projector window could not be created");
  EXPECT_FALSE(out->projOpen);
  EXPECT_TRUE(logged(takeLogLines(), "ERROR could not create the projector window"));
  EXPECT_EQ(showOpenStamp(dir.path()), "");

  // Picking a display: saved while closed, moves a live window.
  out->mons = listMonitors();
  EXPECT_FALSE(selectProjectorDisplay(*out, 2));
  EXPECT_TRUE(selectProjectorDisplay(*out, 0));
  EXPECT_TRUE(store.get().MonitorPick);
  EXPECT_TRUE(logged(takeLogLines(),
                     "Projector display set to DISPLAY1 (1920x1080). Output is closed; the next preview or Open "
                     "projector uses this display."));
  ASSERT_EQ(openProjector(*out), "");
  EXPECT_TRUE(selectProjectorDisplay(*out, 1));
  const Rect r = rectOf(out->proj.load());
  EXPECT_EQ(r.x, 1920);
  EXPECT_TRUE(logged(takeLogLines(), "Projector output moved to DISPLAY2 (320x180)."));
  out->hooks.rebind = [] { return std::string("the display is busy"); };
  EXPECT_FALSE(selectProjectorDisplay(*out, 0));
  EXPECT_TRUE(logged(takeLogLines(),
                     "Projector display saved, but live output did not move: the display is busy. Select a connected "
                     "display and try again."));
}

class ProjectorShowTest : public ProjectorWindowTest {
 protected:
  std::shared_ptr<Player> pl;
  FakeClock clock;

  void SetUp() override {
    ProjectorWindowTest::SetUp();
    // Every scene paints one blue value of its own.
    setScenePainter([](Renderer&, const Scene& sc, Frame& f, std::chrono::system_clock::time_point, double, double) {
      const std::uint8_t b = sc.id == "a" ? 80 : 160;
      for (std::size_t i = 0; i < f.Pix.size(); i += 4) f.Pix[i] = b;
    });
    auto p = std::make_shared<Project>();
    Scene a, b;
    a.id = a.name = "a";
    b.id = b.name = "b";
    a.duration = b.duration = 30;
    p->scenes = std::vector<Scene>{a, b};
    p->map.projRes = {128, 72};
    pl = newPlayer(p, dir.path(), &clock);
    out->hooks.player = [this] { return pl; };
    out->clock = &clock;
    saveChoice("DISPLAY2", "proj");
    autoOpenProjector(*out);
    ASSERT_NE(out->proj.load(), 0u);
  }
  // One render-task frame, then the window paints.
  std::vector<std::uint8_t> frameOnScreen() {
    renderFrame(*out);
    pump();
    int w = 0, h = 0;
    return hs->frame(out->proj.load(), w, h);
  }
  void press(int k) {
    WindowEvent ev;
    ev.type = WindowEvent::Type::KeyDown;
    ev.key = k;
    hs->inject(out->proj.load(), ev);
    pump();
  }
};

TEST_F(ProjectorShowTest, KeysDriveThePlayer) {
  auto shot = frameOnScreen();
  ASSERT_EQ(shot.size(), 320u * 180 * 4);
  EXPECT_EQ(shot[0], 80);
  EXPECT_TRUE(logged(takeLogLines(), "Show window is painting: live frame 128x72."));

  press(key::Space);
  EXPECT_TRUE(pl->State().paused);
  press(key::Space);
  EXPECT_FALSE(pl->State().paused);
  press(key::Right);
  EXPECT_EQ(pl->State().index, 1u);
  EXPECT_EQ(frameOnScreen()[0], 160);
  press(key::Left);
  EXPECT_EQ(pl->State().index, 0u);
  press(key::Up);  // does nothing
  EXPECT_EQ(pl->State().index, 0u);

  press('B');
  EXPECT_TRUE(pl->State().blackout);
  shot = frameOnScreen();
  EXPECT_TRUE(std::all_of(shot.begin(), shot.end(), [n = 0](std::uint8_t v) mutable { return n++ % 4 == 3 || v == 0; }))
      << "the blacked-out show is black on the projector";

  bool afterEsc = false;
  out->hooks.afterEscClose = [&] { afterEsc = true; };
  ASSERT_FALSE(showOpenStamp(dir.path()).empty());
  press(key::Escape);
  EXPECT_EQ(out->proj.load(), 0u);
  EXPECT_FALSE(out->projOpen);
  EXPECT_TRUE(hs->windows().empty());
  EXPECT_EQ(showOpenStamp(dir.path()), "");
  EXPECT_TRUE(afterEsc);
  EXPECT_TRUE(logged(takeLogLines(), "Projector window closed"));
}

TEST_F(ProjectorShowTest, TheLightsFeedGetsEachFrameBeforeScaling) {
  struct Offer {
    int w, h;
    std::uint8_t blue;
    Clock::Duration interval;
    bool running;
    std::string scene;
  };
  std::vector<Offer> offers;
  bool calibrating = false;
  out->hooks.calibrationActive = [&] { return calibrating; };
  out->hooks.ledFeed = [&](const Frame& f, Clock::Duration interval, bool running, const std::string& scene) {
    offers.push_back({f.W, f.H, f.Pix.at(0), interval, running, scene});
  };
  renderFrame(*out);
  pl->SetPaused(true);
  renderFrame(*out);
  pl->SetPaused(false);
  pl->SetBlackout(true);
  renderFrame(*out);
  pl->SetBlackout(false);
  calibrating = true;
  renderFrame(*out);
  ASSERT_EQ(offers.size(), 4u);
  EXPECT_EQ(offers[0].w, out->rendered.W);  // the render size, not the projector's
  EXPECT_EQ(offers[0].h, out->rendered.H);
  EXPECT_EQ(offers[0].blue, 80);
  EXPECT_EQ(offers[0].interval, std::chrono::nanoseconds(33'333'333));
  EXPECT_EQ(offers[0].scene, "a");
  const bool running[] = {true, false, false, false};
  for (std::size_t i = 0; i < offers.size(); ++i) EXPECT_EQ(offers[i].running, running[i]) << i;
}

TEST_F(ProjectorShowTest, ClosingTheWindowClosesTheProjectorEvenWithCleanupPending) {
  bool cleanupDone = false;
  std::thread cleanup;
  out->hooks.projectorClosing = [&] {
    // A feature whose cleanup takes a while finishes it in the background.
    cleanup = std::thread([&] { cleanupDone = true; });
  };
  WindowEvent ev;
  ev.type = WindowEvent::Type::Close;
  hs->inject(out->proj.load(), ev);
  pump();
  EXPECT_EQ(out->proj.load(), 0u);
  EXPECT_EQ(showOpenStamp(dir.path()), "");
  cleanup.join();
  EXPECT_TRUE(cleanupDone);
}

TEST_F(ProjectorShowTest, APaintThatFindsTheLockHeldSkipsAndTriesAgain) {
  const auto first = frameOnScreen();
  // The render task holds the presentation lock while it writes the next (blacked-out) frame.
  pl->SetBlackout(true);
  renderFrame(*out);
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread render([&] {
    std::lock_guard pres(out->presMu);
    std::unique_lock lk(m);
    held = true;
    cv.notify_all();
    cv.wait(lk, [&] { return release; });
  });
  {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return held; });
  }
  paintView(*out, out->proj.load());
  int w = 0, h = 0;
  EXPECT_EQ(hs->frame(out->proj.load(), w, h), first) << "the window keeps its picture";
  {
    std::lock_guard lk(m);
    release = true;
  }
  cv.notify_all();
  render.join();
  pump();  // the paint asked for itself again
  EXPECT_EQ(hs->frame(out->proj.load(), w, h)[0], 0);
}

TEST_F(ProjectorShowTest, FrameIsScaledToTheProjectorResolution) {
  {
    std::lock_guard lk(pl->mu);
    pl->stepIdx = 3;  // the smallest render scale: 0.55
    pl->Fixed = true;
  }
  renderFrame(*out);
  std::lock_guard lk(out->presMu);
  ASSERT_TRUE(out->pres);
  EXPECT_EQ(out->pres->W, 128);
  EXPECT_EQ(out->pres->H, 72);
  EXPECT_EQ(out->pres->Pix[0], 80);
  EXPECT_EQ(out->pres->Pix[3], 255);
  EXPECT_EQ(renderScalePct(pl.get()), 55);
}


// The render task writes frames while the GUI thread paints them: every painted picture is one whole
// frame, never half of one and half of the next.
using PresentationConcurrency = ProjectorShowTest;

TEST_F(PresentationConcurrency, PaintsNeverShowAHalfWrittenFrame) {
  std::atomic<bool> torn{false};
  std::atomic<int> looks{0};
  WindowSpec spec;
  spec.title = "watch";
  auto watch = hs->createWindow(spec, [&](WindowId, const WindowEvent& ev) {
    if (ev.type != WindowEvent::Type::Timer) return;
    int w = 0, h = 0;
    const auto px = hs->frame(out->proj.load(), w, h);
    for (std::size_t i = 4; i < px.size(); i += 4) {
      if (px[i] != px[0]) torn = true;
    }
    ++looks;
  });
  ASSERT_TRUE(watch);
  hs->setTimer(*watch, 1, std::chrono::milliseconds(1));
  std::thread render([&] {
    for (int i = 0; i < 150; ++i) {
      pl->Next(1, true);
      renderFrame(*out);
    }
    hs->post([this] { hs->quit(0); });
  });
  hs->runLoop();
  render.join();
  hs->destroyWindow(*watch);
  EXPECT_FALSE(torn.load());
}

}  // namespace
}  // namespace lw
