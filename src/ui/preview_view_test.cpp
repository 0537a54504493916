#include "ui/preview_view.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/headless_window_system.h"
#include "project/project.h"
#include "render/player.h"
#include "render/renderer.h"
#include "render/show_output.h"
#include "ui/control_window.h"
#include "ui/page_registry.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

constexpr Rgb kShow{200, 40, 60}, kBackdrop{10, 12, 18};

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<HeadlessWindowSystem>();
    hs = h.get();
    prevWs = setWindowSystem(std::move(h));
    resetThemeForTesting();
    resetPageRegistryForTesting();
    resetUiStateForTesting();
    ShowOutput& out = showOutput();
    Frame f = newFrame(64, 36);
    for (std::size_t i = 0; i < f.Pix.size(); i += 4) {
      f.Pix[i] = kShow.b;
      f.Pix[i + 1] = kShow.g;
      f.Pix[i + 2] = kShow.r;
    }
    out.pres = std::move(f);
    ControlWindowOptions opt;
    opt.title = "Test";
    opt.windowed = true;
    auto w = buildControl(opt);
    ASSERT_TRUE(w);
    ctl = *w;
    pump();
  }
  void TearDown() override {
    hs->destroyWindow(ctl);
    ShowOutput& out = showOutput();
    out.pres.reset();
    out.hooks.player = nullptr;
    resetPageRegistryForTesting();
    setWindowSystem(std::move(prevWs));
  }
  void pump() {
    hs->post([this] { hs->quit(0); });
    hs->runLoop();
  }
  testing::Pic previewPic() {
    int w = 0, h = 0;
    auto px = hs->frame(showOutput().prev.load(), w, h);
    testing::Pic p(w, h);
    p.px = px;
    return p;
  }

  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prevWs;
  WindowId ctl = 0;
};

// The preview is a view of the control window at the layout's preview rectangle, showing the presented
// frame; the render task's repaints paint it alone, never laying the window out.
TEST_F(Preview, AViewWhereTheLayoutPutsItRepaintedWithoutALayoutPass) {
  const WindowId prev = showOutput().prev.load();
  ASSERT_NE(prev, 0u);
  ASSERT_TRUE(hs->isWindow(prev));
  Rect r, c;
  ASSERT_TRUE(hs->windowRect(prev, r));
  ASSERT_TRUE(hs->windowRect(ctl, c));
  const RectXYWH want = uiSt().previewRect;
  EXPECT_EQ(std::vector<int>({r.x - c.x, r.y - c.y, r.w, r.h}), std::vector<int>({want.x, want.y, want.w, want.h}));
  const testing::Pic shown = previewPic();
  ASSERT_EQ(shown.W, want.w);
  EXPECT_TRUE(testing::same(shown.at(want.w / 2, want.h / 2), kShow, 0));
  int cw = 0, ch = 0;
  auto whole = hs->frame(ctl, cw, ch);
  const std::size_t mid = (static_cast<std::size_t>(want.y + want.h / 2) * cw + want.x + want.w / 2) * 4;
  EXPECT_EQ(whole[mid + 2], kShow.r);

  int layouts = 0;
  registerPageLayout(uiSt().page, [&layouts](PageLayoutKit&) { ++layouts; });
  for (int i = 0; i < 5; ++i) {
    hs->invalidate(prev);
    pump();
  }
  EXPECT_EQ(layouts, 0);
  hs->invalidate(ctl);
  pump();
  EXPECT_EQ(layouts, 1);

  // A wide page parks the preview in a corner.
  markWidePage(uiSt().page);
  relayout();
  ASSERT_TRUE(hs->windowRect(prev, r));
  EXPECT_EQ(std::vector<int>({r.x - c.x, r.y - c.y, r.w, r.h}), std::vector<int>({0, 0, 1, 1}));
}

// With the profiler on, the overlay lies over the preview's picture at its computed rows; off, or while
// the player's mutex is held, the picture is the show alone.
TEST_F(Preview, ProfilerOverlayAtItsComputedLayout) {
  auto project = std::make_shared<Project>();
  std::shared_ptr<Player> pl = newPlayer(project, "");
  showOutput().hooks.player = [pl] { return pl; };
  const WindowId prev = showOutput().prev.load();
  int W = 0, H = 0;
  hs->clientSize(prev, W, H);
  const ProfileOverlay o = frameProfileOverlay({"Waiting for a rendered scene."}, W, H, sc);
  ASSERT_EQ(o.lines.size(), 1u);

  struct Case {
    const char* name;
    bool on, locked;
    Rgb corner;
  };
  for (const Case& k : {Case{"off", false, false, kShow}, Case{"on", true, false, kBackdrop},
                        Case{"on, player busy", true, true, kShow}}) {
    {
      std::lock_guard g(pl->mu);
      pl->R->frameProfile.set(k.on);
    }
    std::unique_lock busy(pl->mu, std::defer_lock);
    if (k.locked) busy.lock();
    hs->invalidate(prev);
    pump();
    if (k.locked) busy.unlock();
    const testing::Pic p = previewPic();
    EXPECT_TRUE(testing::same(p.at(o.left + 1, o.top + 1), k.corner, 0)) << k.name << " " << testing::str(p.at(o.left + 1, o.top + 1));
    EXPECT_TRUE(testing::same(p.at(o.right - 2, o.bottom - 2), k.corner, 0)) << k.name;
    EXPECT_TRUE(testing::same(p.at(o.right + 1, o.top + 1), kShow, 0)) << k.name;  // beside the backdrop
    EXPECT_TRUE(testing::same(p.at(o.left + 1, o.bottom + 1), kShow, 0)) << k.name;  // below it
    int dist = 0;
    const Rgb ink = testing::strongestInk(p, o.textLeft, o.top, o.textRight, o.bottom, k.corner, &dist);
    if (k.on && !k.locked) {
      EXPECT_GT(ink.r + ink.g + ink.b, 500) << k.name << " " << testing::str(ink);  // the line's light text
    } else {
      EXPECT_EQ(dist, 0) << k.name;
    }
  }
}

TEST(ControlWindowPlacement, FitsTheWorkArea) {
  struct Case {
    int workW, workH;
    double scale;
    Rect want;
  };
  const Case cases[] = {
      {1000, 700, 1.0, {10, 40, 980, 660}},      // not centred vertically: 700 is not below 660 + 40
      {1280, 1000, 1.0, {20, 40, 1240, 840}},    // centred across
      {1920, 1040, 1.0, {60, 40, 1240, 840}},
      {0, 0, 1.0, {60, 40, 1240, 840}},          // no work area known
      {1920, 1040, 1.5, {60, 40, 1860, 1000}},   // 1860 + 60 fills the width exactly: not centred
      {800, 500, 1.0, {10, 40, 780, 460}},
  };
  for (const Case& c : cases) {
    resetThemeForTesting();
    setUiScale(c.scale);
    const Rect r = ctlWindowPlacement(c.workW, c.workH);
    EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({c.want.x, c.want.y, c.want.w, c.want.h}))
        << c.workW << "x" << c.workH << " at " << c.scale;
  }
  resetThemeForTesting();
}

}  // namespace
}  // namespace lw
