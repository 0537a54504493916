#include "app/projector_rebind.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "platform/headless_window_system.h"
#include "render/projector_window.h"
#include "render/show_output.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

TEST(ProjRebindDecision, ReopensOnAnyChangeOfTheDisplayAndRefusesWithoutOne) {
  const Monitor proj{1920, 0, 1280, 720, "DISPLAY2", false, "proj"};
  const Rect at{1920, 0, 1280, 720};
  auto with = [&](auto change) {
    Monitor m = proj;
    change(m);
    return m;
  };
  struct Case {
    const char* what;
    Monitor sel;
    bool selected;
    ProjRebind want;
  };
  const Case cases[] = {
      {"nothing selected", proj, false, {false, "no display is selected"}},
      {"same display", proj, true, {false, ""}},
      {"other id", with([](Monitor& m) { m.ID = "other"; }), true, {true, ""}},
      {"moved left", with([](Monitor& m) { m.X = 0; }), true, {true, ""}},
      {"moved down", with([](Monitor& m) { m.Y = 10; }), true, {true, ""}},
      {"wider", with([](Monitor& m) { m.W = 1920; }), true, {true, ""}},
      {"taller", with([](Monitor& m) { m.H = 1080; }), true, {true, ""}},
      // Name and primary flag do not matter: the window covers an id and a rectangle.
      {"renamed", with([](Monitor& m) { m.Name = "DISPLAY3"; m.Primary = true; }), true, {false, ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(projRebindDecision(c.sel, c.selected, "proj", at), c.want) << c.what;
  }
}

class ProjectorRebindTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prevWs;
  ShowOutput out;

  void SetUp() override {
    auto ws = std::make_unique<HeadlessWindowSystem>();
    hs = ws.get();
    hs->setDisplays({Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                     Monitor{1920, 0, 1280, 720, "DISPLAY2", false, "proj"},
                     Monitor{3200, 0, 800, 600, "DISPLAY3", false, "side"}});
    prevWs = setWindowSystem(std::move(ws));
    out.dataDir = dir.path();
    out.settings = &store;
    out.selectedDisplay = 1;
    ASSERT_EQ(openProjector(out), "");
    testing::takeLogLines();
  }
  void TearDown() override {
    if (out.proj.load()) closeProjector(out);
    setWindowSystem(std::move(prevWs));
  }
  Rect windowAt() {
    Rect r;
    hs->windowRect(out.proj.load(), r);
    return r;
  }
};

TEST_F(ProjectorRebindTest, KeepsTheWindowWhileTheSelectionStillNamesItsDisplay) {
  const WindowId w = out.proj.load();
  EXPECT_EQ(rebindProjectorIfSelectionChanged(out), "");
  EXPECT_EQ(out.proj.load(), w);
  EXPECT_TRUE(hs->isWindow(w));
  EXPECT_EQ(out.mons.size(), 3u);  // listed afresh
}

TEST_F(ProjectorRebindTest, MovesToANewlySelectedOrChangedDisplay) {
  const WindowId w = out.proj.load();
  out.selectedDisplay = 2;
  store.update([](nativeSettings& s) {
    s.Monitor = "DISPLAY3";
    s.MonitorID = "side";
  });
  EXPECT_EQ(rebindProjectorIfSelectionChanged(out), "");
  EXPECT_FALSE(hs->isWindow(w));
  EXPECT_EQ(out.projMonID, "side");
  EXPECT_EQ(windowAt().x, 3200);

  // The same display, now at another size: the window follows it.
  const WindowId w2 = out.proj.load();
  hs->setDisplays({Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                   Monitor{1920, 0, 1280, 720, "DISPLAY2", false, "proj"},
                   Monitor{3200, 0, 1024, 768, "DISPLAY3", false, "side"}});
  EXPECT_EQ(rebindProjectorIfSelectionChanged(out), "");
  EXPECT_NE(out.proj.load(), w2);
  EXPECT_EQ(windowAt().w, 1024);
}

TEST_F(ProjectorRebindTest, RefusalsLeaveOrCloseTheWindowAsOpeningDoes) {
  // The selected display was unplugged and nothing saved names another one: refused, the window stays.
  const WindowId w = out.proj.load();
  store.update([](nativeSettings& s) {
    s.Monitor = "DISPLAY9";
    s.MonitorID = "gone";
  });
  out.selectedDisplay = 5;
  EXPECT_EQ(rebindProjectorIfSelectionChanged(out), "no display is selected");
  EXPECT_EQ(out.proj.load(), w);
  EXPECT_TRUE(out.projOpen);

  // A move whose new window cannot be made says so.
  out.selectedDisplay = 2;
  store.update([](nativeSettings& s) {
    s.Monitor = "DISPLAY3";
    s.MonitorID = "side";
  });
  hs->failNextCreate("out of windows");
  EXPECT_EQ(rebindProjectorIfSelectionChanged(out), "the projector window could not be created");
  EXPECT_FALSE(out.projOpen);
}

TEST_F(ProjectorRebindTest, TheDisplaySwitchUsesTheRule) {
  out.hooks.rebind = [this] { return rebindProjectorIfSelectionChanged(out); };
  EXPECT_TRUE(selectProjectorDisplay(out, 2));
  EXPECT_EQ(out.projMonID, "side");
  EXPECT_TRUE(testing::logged(testing::takeLogLines(), "Projector output moved to DISPLAY3 (800x600)."));
}

}  // namespace
}  // namespace lw
