#include <gtest/gtest.h>

#include <thread>

#include "base/task.h"
#include "platform/headless_window_system.h"
#include "project/outline_history.h"
#include "testing/temp_dir.h"
#include "testing/log_lines.h"
#include "ui/dropdown.h"
#include "ui/thumbnails.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

using testing::mk;

class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::freshUI(1.0);
    resetThumbsForTesting();
    setOutlineHistoryFolderHook(nullptr);
    auto h = std::make_unique<HeadlessWindowSystem>();
    hs = h.get();
    prevWs = setWindowSystem(std::move(h));
  }
  void TearDown() override {
    resetThumbsForTesting();
    setWindowSystem(std::move(prevWs));
  }
  // A control window whose handler does what the shell's mouse handling does with the toolkit.
  WindowId controlLike() {
    auto w = hs->createWindow(WindowSpec{"ctl", -1, -1, 800, 600}, [this](WindowId, const WindowEvent& ev) {
      if (ev.type == WindowEvent::Type::MouseMove) uiSt().trackMouse(ev.x, ev.y);
      if (ev.type == WindowEvent::Type::MouseDown) clicks.push_back(uiSt().clickTarget(ev.x, ev.y));
    });
    return w ? *w : 0;
  }
  void pump() {
    hs->post([this] { hs->quit(0); });
    hs->runLoop();
  }
  WindowEvent mouse(WindowEvent::Type t, int x, int y) {
    WindowEvent ev;
    ev.type = t;
    ev.x = x;
    ev.y = y;
    ev.button = 1;
    return ev;
  }
  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prevWs;
  std::vector<std::optional<WidgetRef>> clicks;
};

TEST_F(HitTest, InjectedClicksFindTheTopmostClickableWidget) {
  widget card = mk(kindImage, 12, 0, 0, 200, 100, "card 12");    // 0
  widget panel = mk(kindPanel, 0, 0, 100, 400, 300);             // 1: never clickable
  widget toggle = mk(kindToggle, 30, 20, 120, 380, 160, "t");    // 2
  widget off = mk(kindButton, 31, 20, 120, 380, 160, "off");     // 3: disabled over the toggle
  off.enabled = false;
  widget left = mk(kindButton, 12, 20, 200, 100, 240, "left");   // 4: same id as the card
  widget right = mk(kindButton, 41, 100, 200, 180, 240, "right");  // 5: touches left at x = 100
  widget label = mk(kindLabel, 50, 0, 250, 400, 280, "label");   // 6
  widget body = mk(kindButton, 60, 20, 330, 200, 370, "body");   // 7: page body, partly below the clip
  testing::setWidgets({card, panel, toggle, off, left, right, label, body});
  {
    std::lock_guard g(uiSt().mu);
    uiSt().scrollFirst = 7;
    uiSt().scrollEnd = 8;
    uiSt().scrollClip = RectLTRB{0, 300, 400, 350};
  }
  const WindowId w = controlLike();
  struct Case {
    int x, y;
    std::optional<WidgetRef> want;
  } cases[] = {
      {50, 140, WidgetRef{kindToggle, 30}},  // the disabled button lets the click through
      {99, 220, WidgetRef{kindButton, 12}},  // last pixel of the left button
      {100, 220, WidgetRef{kindButton, 41}},  // first pixel of the right one
      {179, 239, WidgetRef{kindButton, 41}},
      {180, 220, std::nullopt},  // right edge is outside
      {50, 240, std::nullopt},   // bottom edge is outside
      {50, 50, WidgetRef{kindImage, 12}},  // same id, other kind
      {50, 260, std::nullopt},             // labels take no clicks
      {50, 340, WidgetRef{kindButton, 60}},
      {50, 360, std::nullopt},  // below the page clip
  };
  for (const Case& c : cases) hs->inject(w, mouse(WindowEvent::Type::MouseDown, c.x, c.y));
  pump();
  ASSERT_EQ(clicks.size(), std::size(cases));
  for (std::size_t i = 0; i < clicks.size(); ++i)
    EXPECT_EQ(clicks[i], cases[i].want) << cases[i].x << "," << cases[i].y;

  // Edge pixels belong to exactly one widget: sweep across the shared edge row by row.
  std::lock_guard g(uiSt().mu);
  for (int y = 195; y < 245; ++y)
    for (int x = 95; x < 105; ++x) {
      int owners = 0;
      for (const widget& wd : uiSt().widgets)
        if (wd.kind == kindButton && wd.enabled && wd.hit(x, y)) ++owners;
      EXPECT_EQ(owners, (y >= 200 && y < 240) ? 1 : 0) << x << "," << y;
    }
}

TEST_F(HitTest, MouseMovesTrackHoverAndTheOpenListsRow) {
  widget d = mk(kindDrop, 742, 100, 100, 300, 130);
  d.items = {"a", "b", "c", "d", "e", "f"};
  testing::setWidgets({d});
  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropOpen = 742;
    uiSt().dropRows = 6;
  }
  EXPECT_TRUE(uiSt().trackMouse(150, 110));
  EXPECT_EQ(uiSt().hover, 0);
  EXPECT_FALSE(uiSt().trackMouse(151, 111));
  // Rows start sc(8) under the box, sc(30) high.
  EXPECT_TRUE(uiSt().trackMouse(150, 138 + 30 + 5));
  EXPECT_EQ(uiSt().dropHover, 1);
  EXPECT_EQ(uiSt().hover, -1);
  uiSt().trackMouse(300, 138 + 5);  // right of the list
  EXPECT_EQ(uiSt().dropHover, -1);
}

TEST(DropGeometry, RowsAndFirstRowNearTheEdges) {
  testing::freshUI(1.0);
  EXPECT_EQ(dropWindowRH(3, 590, 600, 0, 30, 8, 12), (DropRows{3, 0}));  // no room: still up to 4 rows
  EXPECT_EQ(dropWindowRH(50, 0, 320, 45, 30, 0, 20), (DropRows{10, 40}));
  EXPECT_EQ(dropWindowRH(8, 590, 600, 3, 30, 8, 12), (DropRows{4, 3}));  // runs past the bottom
  EXPECT_EQ(dropWindowRH(8, 590, 600, -5, 30, 8, 12), (DropRows{4, 0}));
  EXPECT_EQ(dropWindowRH(0, 0, 600, 2, 30, 8, 12), (DropRows{0, 0}));
  // Item under a point.
  EXPECT_EQ(dropIndexAt(5, 0, 0, 100, 30, 100 + 4 * 30 + 29), 4);  // rows 0: all n shown
  EXPECT_EQ(dropIndexAt(5, 0, 0, 100, 30, 100 + 5 * 30), -1);
  EXPECT_EQ(dropIndexAt(10, 4, 6, 100, 30, 99), -1);
  EXPECT_EQ(dropIndexAt(10, 4, 6, 100, 30, 100 + 3 * 30), 9);
  EXPECT_EQ(dropIndexAt(10, 4, 8, 100, 30, 100 + 3 * 30), -1);  // past the end
}

// The hover preview of an open list: placed beside the list, lifted off the bottom edge, and filled
// once the thumbnail's background render is done.
TEST_F(HitTest, ThumbnailShowsOnThePaintAfterItsRender) {
  std::atomic<int> renders{0};
  setFxThumbRenderer([&](const std::string& id, const std::string& colour, int w, int h) {
    ++renders;
    Frame f = newFrame(w, h);
    for (std::size_t i = 0; i < f.Pix.size(); i += 4) f.Pix[i + 1] = 200;  // green
    return f;
  });
  std::atomic<int> ready{0};
  setThumbReadyHook([&] { ++ready; });
  const int W = 800, H = 600;
  struct Case {
    int l, r, b;
    int wantX, wantY;  // preview picture's top-left
  } cases[] = {
      {400, 600, 30, 400 - 240 - 16, 0},      // left of the list, raised to the top
      {400, 600, 100, 400 - 240 - 16, 63},    // centred on the hovered row
      {100, 300, 100, 300 + 8, 63},           // no room at the left: right of it
      {10, 780, 100, W - 240, 63},            // no room either side: kept inside the window
      {400, 600, 500, 400 - 240 - 16, H - 150 - 24},  // near the bottom: lifted
  };
  for (const Case& c : cases) {
    resetThumbsForTesting();
    setFxThumbRenderer([&](const std::string&, const std::string&, int w, int h) {
      ++renders;
      Frame f = newFrame(w, h);
      for (std::size_t i = 0; i < f.Pix.size(); i += 4) f.Pix[i + 1] = 200;
      return f;
    });
    setThumbReadyHook([&] { ++ready; });
    widget d = mk(kindDrop, 300, c.l, c.b - 30, c.r, c.b);
    d.items = {"Fog", "Bats", "Video", "Ghosts"};
    d.fxids = {"fog", "bats", "video:intro.mp4", "ghosts"};
    testing::setWidgets({d});
    {
      std::lock_guard g(uiSt().mu);
      uiSt().dropOpen = 300;
      uiSt().dropHover = 1;
    }
    testing::Pic p(W, H);
    const int before = renders.load();
    paint(uiSt(), p.px.data(), W, H);
    const Rgb green{0, 200, 0};
    EXPECT_FALSE(testing::same(p.at(c.wantX + 120, c.wantY + 75), green));  // nothing yet
    ASSERT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
    EXPECT_EQ(renders.load(), before + 1);
    paint(uiSt(), p.px.data(), W, H);
    EXPECT_TRUE(testing::same(p.at(c.wantX + 1, c.wantY + 1), green)) << c.l << "," << c.b;
    EXPECT_TRUE(testing::same(p.at(c.wantX + 238, c.wantY + 148), green)) << c.l << "," << c.b;
    EXPECT_FALSE(testing::same(p.at(c.wantX - 3, c.wantY + 75), green));
  }
  EXPECT_GE(ready.load(), 4);

  // A video row and a row without an entry show no preview and start no render.
  const int before = renders.load();
  widget d = mk(kindDrop, 300, 400, 70, 600, 100);
  d.items = {"Fog", "Video", "Plain"};
  d.fxids = {"fog", "video:intro.mp4", ""};
  testing::setWidgets({d});
  for (int row : {1, 2}) {
    {
      std::lock_guard g(uiSt().mu);
      uiSt().dropHover = row;
    }
    testing::Pic p(W, H);
    paint(uiSt(), p.px.data(), W, H);
    int d = 0;
    testing::strongestInk(p, 0, 0, 395, H, theme().colBg, &d);
    EXPECT_LT(d, 3) << row;  // no preview frame left of the list
  }
  EXPECT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
  EXPECT_EQ(renders.load(), before);
}

TEST_F(HitTest, OutlineHistoryRowsPreviewStoredVersions) {
  testing::TempDir dir;
  const RgbaImage blue = RgbaImage::filled(30, 20, 0, 0, 220, 255);
  auto rec = recordOutlineHistory(dir.path(), &blue, "", std::chrono::system_clock::now(), customObjectSet{});
  ASSERT_TRUE(rec && rec->recorded);
  widget d = mk(kindDrop, kOutlineHistoryDropID, 400, 70, 600, 100);
  d.items = {"older", "stored"};
  d.fxids = {"oh-none", rec->entry.ID};
  testing::setWidgets({d});
  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropOpen = kOutlineHistoryDropID;
    uiSt().dropHover = 1;
  }
  testing::Pic p(800, 600);
  paint(uiSt(), p.px.data(), 800, 600);  // no folder named yet: no preview
  EXPECT_FALSE(testing::same(p.at(400 - 256 + 120, 63 + 75), Rgb{0, 0, 220}));
  setOutlineHistoryFolderHook([&] { return dir.path(); });
  paint(uiSt(), p.px.data(), 800, 600);
  EXPECT_TRUE(testing::same(p.at(400 - 256 + 120, 63 + 75), Rgb{0, 0, 220}));
  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropHover = 0;  // a version without a thumbnail
  }
  paint(uiSt(), p.px.data(), 800, 600);
  int dist = 0;
  testing::strongestInk(p, 0, 0, 395, 600, theme().colBg, &dist);
  EXPECT_LT(dist, 3);
  setOutlineHistoryFolderHook(nullptr);
}

TEST_F(HitTest, OpenListHidesThePreviewWindowUntilClosed) {
  const WindowId ctl = controlLike();
  int previewPaints = 0;
  auto pw = hs->createWindow(WindowSpec{"preview", -1, -1, 300, 200}, [&](WindowId, const WindowEvent& ev) {
    if (ev.type == WindowEvent::Type::Paint) ++previewPaints;
  });
  ASSERT_TRUE(pw);
  hs->showWindow(*pw, false);
  pump();
  previewPaints = 0;
  PreviewChild child{*pw, false, [&](WindowId w) { return hs->visible(w); }};

  widget d = mk(kindDrop, 742, 100, 100, 300, 130);
  d.items = {"a", "b", "c", "d", "e", "f"};
  testing::setWidgets({d});
  {
    std::lock_guard g(uiSt().mu);
    uiSt().previewRect = RectXYWH{200, 200, 300, 200};
    uiSt().clientH = 600;
    uiSt().dropOpen = 742;
  }
  EXPECT_TRUE(dropdownPreviewOcclusion(uiSt(), child));
  EXPECT_FALSE(hs->visible(*pw));
  EXPECT_TRUE(child.dropdownPreviewHidden);
  EXPECT_TRUE(dropdownPreviewOcclusion(uiSt(), child));  // still over it: stays hidden

  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropOpen = 0;
  }
  EXPECT_FALSE(dropdownPreviewOcclusion(uiSt(), child));
  EXPECT_TRUE(hs->visible(*pw));
  EXPECT_FALSE(child.dropdownPreviewHidden);
  pump();
  EXPECT_GE(previewPaints, 1);  // shown again and repainted

  // A preview hidden for another reason stays hidden.
  hs->hideWindow(*pw);
  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropOpen = 742;
  }
  EXPECT_TRUE(dropdownPreviewOcclusion(uiSt(), child));
  EXPECT_FALSE(child.dropdownPreviewHidden);
  {
    std::lock_guard g(uiSt().mu);
    uiSt().dropOpen = 0;
  }
  EXPECT_FALSE(dropdownPreviewOcclusion(uiSt(), child));
  EXPECT_FALSE(hs->visible(*pw));

  // A list far from the preview leaves it alone; no preview window: nothing to do.
  {
    std::lock_guard g(uiSt().mu);
    uiSt().previewRect = RectXYWH{500, 400, 200, 100};
    uiSt().dropOpen = 742;
  }
  hs->showWindow(*pw, false);
  EXPECT_FALSE(dropdownPreviewOcclusion(uiSt(), child));
  EXPECT_TRUE(hs->visible(*pw));
  PreviewChild none;
  EXPECT_FALSE(dropdownPreviewOcclusion(uiSt(), none));
  (void)ctl;
}

TEST_F(HitTest, ThumbnailRequestsAreSingleFlightAndFailuresLogOnce) {
  testing::takeLogLines();
  Signal gate;
  std::atomic<int> renders{0};
  setThumbReadyHook([] {});
  setFxThumbRenderer([&](const std::string& id, const std::string& colour, int w, int h) -> Frame {
    ++renders;
    EXPECT_EQ(colour, "");
    gate.wait();
    if (id == "broken") throw std::runtime_error("bad shader");
    return newFrame(w, h);
  });
  EXPECT_EQ(fxThumbRequest("a", 24, 15), nullptr);  // starts the render of a
  for (const char* id : {"a", "b", "c"}) EXPECT_EQ(fxThumbRequest(id, 24, 15), nullptr);
  gate.fire();
  ASSERT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
  EXPECT_EQ(renders.load(), 1);
  auto a = fxThumbRequest("a", 99, 99);  // cached by id alone, whatever the size
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->W, 24);
  EXPECT_EQ(fxThumbRequest("c", 24, 15), nullptr);  // next render: c
  ASSERT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
  EXPECT_EQ(renders.load(), 2);
  EXPECT_NE(fxThumbRequest("c", 24, 15), nullptr);

  // A render that panics logs once, keeps the previous picture and is not tried again.
  EXPECT_EQ(fxThumbRequest("broken", 24, 15), nullptr);
  ASSERT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fxThumbRequest("broken", 24, 15), nullptr);
    ASSERT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
  }
  EXPECT_EQ(renders.load(), 3);
  EXPECT_NE(fxThumbRequest("c", 24, 15), nullptr);
  const auto lines = testing::takeLogLines();
  int crashes = 0;
  for (const auto& l : lines)
    if (l.find("Hover thumbnail worker crashed on broken (bad shader) - thumbnails recover on the next hover.") !=
        std::string::npos)
      ++crashes;
  EXPECT_EQ(crashes, 1);
  // Other ids still render.
  EXPECT_EQ(fxThumbRequest("d", 24, 15), nullptr);
  ASSERT_TRUE(waitThumbIdleForTesting(std::chrono::seconds(10)));
  EXPECT_NE(fxThumbRequest("d", 24, 15), nullptr);
}

TEST(CameraList, SnapshotAndSwap) {
  testing::freshUI(1.0);
  auto [names0, infos0] = uiSt().camSnapshot();
  EXPECT_TRUE(names0.empty());
  EXPECT_TRUE(infos0.empty());
  uiSt().camSwap({"USB cam"}, {camInfo{"USB cam", "/dev/v4l/by-id/usb-cam"}});
  auto [names, infos] = uiSt().camSnapshot();
  names.push_back("changed copy");
  EXPECT_EQ(uiSt().camSnapshot().first.size(), 1u);
  EXPECT_EQ(infos.at(0).SymLink, "/dev/v4l/by-id/usb-cam");
}

}  // namespace
}  // namespace lw
