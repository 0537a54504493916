#include "ui/mouse_routing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "project/project.h"
#include "render/player.h"
#include "testing/log_capture.h"
#include "ui/command_dispatch.h"
#include "ui/layout.h"
#include "ui/page_registry.h"
#include "ui/painter.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {
namespace {

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    resetThemeForTesting();
    resetPageRegistryForTesting();
    resetCommandsForTesting();
    resetUiStateForTesting();
    uiServices() = UiServices{};
    h.relayout = [this] { relayout(); };
    h.repaint = [this] { ++repaints; };
    h.scrollTimer = [this](bool on) { timer = on; };
  }
  void TearDown() override {
    cancelPanelScroll(h);
    resetCommandsForTesting();
    resetPageRegistryForTesting();
    resetUiStateForTesting();
    resetThemeForTesting();
    uiServices() = UiServices{};
  }
  void relayout() {
    uiState& s = uiSt();
    auto ws = layoutUI(s, 1280, 800);
    std::lock_guard g(s.mu);
    s.widgets = std::move(ws);
  }
  widget find(uiKind kind, long long id) {
    for (const widget& w : uiSt().widgets) {
      if (w.kind == kind && w.id == id) return w;
    }
    ADD_FAILURE() << "no widget " << id;
    return {};
  }
  static int cx(const widget& w) { return static_cast<int>((w.l + w.r) / 2); }
  static int cy(const widget& w) { return static_cast<int>((w.t + w.b) / 2); }
  void click(int x, int y, int x2, int y2) {
    mouseDown(uiSt(), x, y, h);
    mouseMove(uiSt(), x2, y2, h);
    mouseUp(uiSt(), x2, y2, h);
  }
  void settle() {
    for (int i = 0; i < 200 && panelScrollActive(); ++i) advancePanelScroll(uiSt(), h);
  }
  MouseHost h;
  int repaints = 0;
  bool timer = false;
};

TEST_F(Mouse, AClickFiresOnlyWhenReleasedOverThePressedWidget) {
  int fired = 0;
  registerCommand(8873, "Pager", [&] { ++fired; });
  uiServices().notices.lastGoodNote = [] { return std::string("a"); };
  uiServices().notices.seasonNotice = [] { return std::string("b"); };
  relayout();
  const widget pager = find(kindButton, 8873), log = find(kindButton, 8874);
  click(cx(pager), cy(pager), cx(log), cy(log));
  EXPECT_EQ(fired, 0);
  click(cx(pager), cy(pager), cx(pager) + 1, cy(pager));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(uiSt().pressed, -1);
}

TEST_F(Mouse, NavigationHeadersToggleAndLinksOpenPages) {
  testing::LogCapture cap;
  relayout();
  click(cx(find(kindNav, -101)), cy(find(kindNav, -101)), cx(find(kindNav, -101)), cy(find(kindNav, -101)));
  EXPECT_TRUE(uiSt().wfOpen[1]);
  EXPECT_EQ(uiSt().page, 0);
  const widget link = find(kindNav, 502);
  click(cx(link), cy(link), cx(link), cy(link));
  EXPECT_EQ(uiSt().page, 2);
  EXPECT_NE(cap.text().find("Page opened: Calibrate projector image"), std::string::npos) << cap.text();
  EXPECT_EQ(hintFor(link), "Open the Calibrate projector page");
}

TEST_F(Mouse, DraggingASceneReordersSavesAndLogs) {
  const std::filesystem::path dir = testing::makeTempDir("lwdrag");
  auto p = std::make_shared<Project>();
  p->scenes.emplace();
  for (const char* n : {"One", "Two", "Three", "Four"}) {
    Scene sc;
    sc.name = n;
    sc.duration = 10;
    p->scenes->push_back(sc);
  }
  const std::string path = (dir / "show.json").string();
  ASSERT_TRUE(p->save(path));
  std::shared_ptr<Player> pl = newPlayer(p, dir / "content");
  uiServices().show.player = [pl] { return pl; };
  uiServices().show.projectPath = [path] { return path; };
  testing::LogCapture cap;
  relayout();
  const widget list = find(kindList, kSceneListID);
  const int x = cx(list), row0 = static_cast<int>(list.t) + sc(4) + 5;
  click(x, row0 + 2 * sc(30), x, row0);  // scene 3 onto row 1
  EXPECT_NE(cap.text().find("Scene moved from 3 to 1 (drag to reorder)."), std::string::npos) << cap.text();
  {
    std::lock_guard lock(pl->mu);
    EXPECT_EQ((*pl->P->scenes)[0].name, "Three");
  }
  std::ifstream f(path);
  const std::string saved((std::istreambuf_iterator<char>(f)), {});
  EXPECT_LT(saved.find("Three"), saved.find("One"));
  EXPECT_EQ(pl->State().index, 0u);

  click(x, row0 + sc(30), x, row0 + 3 * sc(30));  // onto the last row: to the end
  EXPECT_NE(cap.text().find("Scene moved from 2 to 4 (drag to reorder)."), std::string::npos) << cap.text();
  relayout();
  click(x, row0 + sc(30), x, row0 + sc(30));  // dropped on its own row: a plain click plays it
  EXPECT_EQ(pl->State().index, 1u);
  EXPECT_TRUE(pl->State().pinned);
}

TEST_F(Mouse, WheelNotches) {
  const struct {
    double scale;
    int side;
  } cases[] = {{1.0, 60}, {1.5, 90}};
  for (const auto& c : cases) {
    resetUiStateForTesting();
    setUiScale(c.scale);
    uiServices().show.snapshot = [] {
      ShowSnapshot s;
      s.sceneLines.assign(20, "x");
      s.durations.assign(20, 1.0);
      return s;
    };
    relayout();
    uiState& s = uiSt();
    const widget list = find(kindList, kSceneListID);
    mouseWheel(s, cx(list), cy(list), -120, false, h);
    EXPECT_EQ(s.listScroll, 1);
    // Anywhere else (here the preview) the log pane scrolls one wrapped line back per notch up.
    const int px = s.previewRect.x + 5, py = s.previewRect.y + 5;
    mouseWheel(s, px, py, 120, false, h);
    EXPECT_EQ(s.logScroll, 1);
    mouseWheel(s, px, py, 120, true, h);
    EXPECT_EQ(s.hScroll, c.side) << c.scale;
  }
}

TEST_F(Mouse, WheelOverTheTallPageEasesByNinetyScaledPixels) {
  registerPageLayout(5, [](PageLayoutKit& k) { k.addPanel("Tall", 3000); });
  const struct {
    double scale;
    int moved;
  } cases[] = {{1.0, 90}, {2.0, 180}};
  for (const auto& c : cases) {
    resetUiStateForTesting();
    setUiScale(c.scale);
    uiSt().page = 5;
    relayout();
    const widget tall = find(kindPanel, 0);
    (void)tall;
    const int x = static_cast<int>(uiSt().scrollClip.l) + sc(40), y = uiSt().scrollClip.t + sc(40);
    mouseWheel(uiSt(), x, y, -120, false, h);
    EXPECT_TRUE(timer);
    settle();
    EXPECT_FALSE(panelScrollActive());
    EXPECT_FALSE(timer);
    EXPECT_EQ(uiSt().scroll, c.moved) << c.scale;
  }
  // A page switch during the animation stops it without moving the new page.
  mouseWheel(uiSt(), uiSt().scrollClip.l + 10, uiSt().scrollClip.t + 10, -120, false, h);
  uiSt().page = 6;
  relayout();
  advancePanelScroll(uiSt(), h);
  EXPECT_FALSE(panelScrollActive());
  EXPECT_EQ(uiSt().scroll, 0);
}

TEST_F(Mouse, DraggingTheThumbScrollsThePage) {
  registerPageLayout(5, [](PageLayoutKit& k) { k.addPanel("Tall", 3000); });
  uiSt().page = 5;
  relayout();
  std::vector<std::uint8_t> px(1280 * 800 * 4);
  paint(uiSt(), px.data(), 1280, 800);
  const ScrollBarGeom bar = uiSt().scrollBar;
  ASSERT_GT(bar.x1, bar.x0);
  const int x = bar.x0 - sc(6);  // just left of the bar still counts
  mouseDown(uiSt(), x, bar.thumbY + 2, h);
  EXPECT_TRUE(uiSt().panelDrag.on);
  mouseMove(uiSt(), x, bar.thumbY + 2 + 100, h);
  mouseUp(uiSt(), x, bar.thumbY + 102, h);
  EXPECT_FALSE(uiSt().panelDrag.on);
  const int len = bar.bottom - bar.top - bar.thumbH;
  EXPECT_EQ(uiSt().scroll, 100 * uiSt().scrollMax / len);
  // A press below the thumb jumps a page down.
  const int before = uiSt().scroll;
  mouseDown(uiSt(), bar.x0, bar.bottom - 2, h);
  mouseUp(uiSt(), bar.x0, bar.bottom - 2, h);
  EXPECT_EQ(uiSt().scroll, std::min(uiSt().scrollMax, before + bar.bottom - bar.top - sc(40)));
}

}  // namespace
}  // namespace lw
