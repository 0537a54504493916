#include "ui/layout.h"

#include <gtest/gtest.h>

#include "ui/page_registry.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {
namespace {

struct Box {
  long long l, t, r, b;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "{" << b.l << "," << b.t << "," << b.r << "," << b.b << "}";
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    resetThemeForTesting();
    resetPageRegistryForTesting();
    uiServices() = UiServices{};
    previewFullScreen() = false;
  }
  void TearDown() override { SetUp(); }

  std::vector<widget> run(int w, int h, double scale) {
    setUiScale(scale);
    return layoutUI(s, w, h);
  }
  static const widget* find(const std::vector<widget>& ws, uiKind kind, long long id, const std::string& text = "") {
    for (const widget& w : ws) {
      if (w.kind == kind && w.id == id && (text.empty() || w.text == text)) return &w;
    }
    return nullptr;
  }
  static Box box(const widget* w) { return w ? Box{w->l, w->t, w->r, w->b} : Box{-1, -1, -1, -1}; }
  static ShowSnapshot scenes(int n, double dur = 12.9) {
    ShowSnapshot sh;
    sh.hasProject = true;
    for (int i = 0; i < n; ++i) {
      sh.sceneLines.push_back("Scene " + std::to_string(i + 1));
      sh.durations.push_back(dur);
      sh.skip.push_back(false);
    }
    return sh;
  }
  uiStateData s;
};

// The window's frame at the two common client sizes and scales: each row is one widget's place.
TEST_F(Layout, FrameGeometryAtCommonSizes) {
  struct Want {
    uiKind kind;
    long long id;
    const char* text;
    Box at;
  };
  struct Case {
    int w, h;
    double scale;
    RectXYWH preview;
    std::vector<Want> wants;
  } cases[] = {
      {1280, 800, 1.0, {241, 96, 549, 309},
       {{kindNav, -100, "- 1 Setup & Calibration", {8, 120, 208, 148}},
        {kindNav, 500, "Guided setup", {8, 152, 208, 180}},
        {kindNav, -104, "+ 5 System", {8, 440, 208, 468}},
        {kindButton, 27650, "", {232, 14, 322, 44}},
        {kindButton, 2610, "Stop all cal", {328, 14, 447, 44}},
        {kindLabel, 0, "Playing", {989, 14, 1264, 44}},
        {kindPanel, 0, "Live preview", {232, 56, 799, 417}},
        {kindButton, 1005, "Full screen", {382, 62, 476, 90}},
        {kindButton, 670, "Webcam live view", {679, 62, 795, 90}},
        {kindPanel, 0, "Scenes", {232, 433, 799, 622}},
        {kindButton, 8862, "Previous", {240, 469, 345, 499}},
        {kindButton, 8864, "Delete all", {684, 469, 791, 499}},
        {kindList, 101, "", {240, 505, 791, 614}},
        {kindPanel, 0, "Log", {232, 634, 799, 784}},
        {kindLog, 112, "", {240, 670, 791, 776}},
        {kindButton, 8874, "Hide log", {569, 639, 671, 663}},
        {kindButton, 844, "Copy log", {681, 639, 789, 663}}}},
      {1280, 800, 1.5, {348 + (499 - 474) / 2, 144, 474, 267},
       {{kindButton, 8862, "Previous", {360, 507, 512, 552}},
        {kindButton, 8863, "Next", {521, 507, 673, 552}},
        {kindButton, 8864, "Delete all", {682, 507, 835, 552}},
        {kindButton, 8868, "Scene time -5 s", {360, 561, 593, 606}},
        {kindButton, 8869, "Scene time +5 s", {602, 561, 835, 606}},
        {kindList, 101, "", {360, 615, 835, 686}},
        {kindButton, 8874, "Show log", {670, 724, 832, 760}}}},
      {1920, 1080, 1.5, {413, 144, 720, 405},
       {{kindButton, 8869, "+5 s", {348 + 12 + 3 * (158 + 9), 645, 348 + 12 + 3 * (158 + 9) + 158, 690}},
        {kindList, 101, "", {360, 699, 1187, 801}},
        {kindLog, 112, "", {360, 831 + 54, 1187, 1056 - 12}}}},
      {1920, 1080, 1.0, {241, 96, 901, 507},
       {{kindPanel, 0, "Live preview", {232, 56, 232 + 919, 56 + 44 + 507 + 8}}}},
  };
  for (const Case& c : cases) {
    s = uiStateData{};
    uiServices().show.snapshot = [] { return scenes(3); };
    uiServices().show.topShowState = [] { return TopShowState{"Pause show", "Playing", true}; };
    const auto ws = run(c.w, c.h, c.scale);
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.scale);
    EXPECT_EQ(s.previewRect.x, c.preview.x) << where;
    EXPECT_EQ(s.previewRect.y, c.preview.y) << where;
    EXPECT_EQ(s.previewRect.w, c.preview.w) << where;
    EXPECT_EQ(s.previewRect.h, c.preview.h) << where;
    for (const Want& want : c.wants) {
      EXPECT_EQ(box(find(ws, want.kind, want.id, want.text)), want.at) << where << " id " << want.id << " " << want.text;
    }
  }
}

TEST_F(Layout, SceneLinesAndEmptyProject) {
  uiServices().show.snapshot = [] { return scenes(2); };
  auto ws = run(1280, 800, 1.0);
  const widget* list = find(ws, kindList, 101);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->items, (std::vector<std::string>{"1. Scene 1  (12s)", "2. Scene 2  (12s)"}));
  EXPECT_TRUE(find(ws, kindButton, 8863)->enabled);

  uiServices().show.snapshot = [] { return scenes(0); };
  ws = run(1280, 800, 1.0);
  for (long long id : {8862, 8863, 8864, 8868, 8869}) EXPECT_FALSE(find(ws, kindButton, id)->enabled) << id;
}

TEST_F(Layout, NavigationRowsShrinkAndTheMonitorBlockYields) {
  uiServices().system.monitorLines = [] { return std::vector<std::string>{"CPU 10%", "RAM 2 GB", "GPU"}; };
  uiServices().system.monitorFracs = [] { return std::vector<double>{0.1, 0.5, 0.2}; };
  auto ws = run(1280, 800, 1.0);  // tall: rows of 32, the block below
  EXPECT_EQ(box(find(ws, kindNav, 500)), (Box{8, 152, 208, 180}));
  EXPECT_EQ(box(find(ws, kindLabel, 0, "System")), (Box{20, 654, 208, 672}));
  EXPECT_FALSE(find(ws, kindLabel, 0, "(mouse wheel scrolls this list)"));
  EXPECT_EQ(s.navShown, 11);

  s.navFirst = 3;  // left over from a smaller window; everything fits again
  ws = run(1280, 800, 1.0);
  EXPECT_EQ(s.navFirst, 0);

  ws = run(1280, 400, 1.0);  // short: rows of 26, no monitor block, a window of the entries
  EXPECT_EQ(box(find(ws, kindNav, 500)), (Box{8, 146, 208, 168}));
  EXPECT_FALSE(find(ws, kindLabel, 0, "System"));
  EXPECT_EQ(s.navShown, 9);
  EXPECT_EQ(s.navTotal, 11);
  EXPECT_EQ(box(find(ws, kindLabel, 0, "(mouse wheel scrolls this list)")), (Box{14, 378, 210, 396}));
}

TEST_F(Layout, FullScreenPreviewIsTwoWidgets) {
  previewFullScreen() = true;
  const auto ws = run(1920, 1080, 1.5);
  ASSERT_EQ(ws.size(), 2u);
  EXPECT_EQ(box(&ws[0]), (Box{0, 0, 1920, 66}));
  EXPECT_EQ(ws[1].id, 1006);
  EXPECT_EQ(box(&ws[1]), (Box{18, 9, 18 + 315, 66 - 9}));
  EXPECT_EQ(s.previewRect.y, 66);
  EXPECT_EQ(s.previewRect.h, 1080 - 66);
}

TEST_F(Layout, WidePageParksThePreviewAndDropsTheColumn) {
  const int wled = registerPage("WLED lights");
  markWidePage(wled);
  s.page = wled;
  const auto ws = run(1280, 800, 1.0);
  EXPECT_EQ(s.previewRect.x, 0);
  EXPECT_EQ(s.previewRect.w, 1);
  EXPECT_EQ(s.previewRect.h, 1);
  EXPECT_FALSE(find(ws, kindPanel, 0, "Live preview"));
  EXPECT_FALSE(find(ws, kindLog, 112));
  // The body spans the whole width right of the navigation column.
  EXPECT_EQ(box(find(ws, kindPanel, 0, "WLED lights")).l, 232);
  EXPECT_EQ(box(find(ws, kindPanel, 0, "WLED lights")).r, 1264);
  EXPECT_TRUE(find(ws, kindLabel, 0, "WLED lights: not available in this build yet."));
}

TEST_F(Layout, PageScrollIsClampedAndResetOnPageChange) {
  registerPageLayout(5, [](PageLayoutKit& k) { k.addPanel("Tall", 2000); });
  s.page = 5;
  auto ws = run(1280, 800, 1.0);
  EXPECT_EQ(s.scrollMax, 56 + 2000 + 16 - 784);
  s.scroll = 100000;
  ws = run(1280, 800, 1.0);
  EXPECT_EQ(s.scroll, s.scrollMax);
  EXPECT_EQ(find(ws, kindPanel, 0, "Tall")->t, 56 - s.scrollMax);
  s.page = 6;  // a page without a body: its note, nothing to scroll
  ws = run(1280, 800, 1.0);
  EXPECT_EQ(s.scroll, 0);
  EXPECT_EQ(s.scrollMax, 0);
  s.scroll = -5;
  run(1280, 800, 1.0);
  EXPECT_EQ(s.scroll, 0);
}

TEST_F(Layout, RotatingNoticeAndPager) {
  uiServices().notices.updateVersion = [] { return std::optional<std::string>("1.2"); };
  uiServices().notices.lastTest = [] { return std::optional<std::vector<std::string>>({{"BAD", "why", "next"}}); };
  uiServices().notices.lastGoodNote = [] { return std::string("note"); };
  s.noticeIdx = 7;
  auto ws = run(1280, 800, 1.0);
  const widget* pager = find(ws, kindButton, 8873);
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->text, "2/3 >");
  const widget* verdict = find(ws, kindLabel, 0, "Calibration: BAD");
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->style, 2);
  EXPECT_FALSE(verdict->on);

  uiServices().notices.updateDismissed = [] { return true; };
  uiServices().notices.lastTest = nullptr;
  ws = run(1280, 800, 1.0);
  EXPECT_FALSE(find(ws, kindButton, 8873));  // one notice: no pager
  EXPECT_TRUE(find(ws, kindLabel, 0, "note"));
}

TEST_F(Layout, TopBarSlots) {
  const auto packed = unifiedTopBar319(10, 50, 6);  // 40 < 7 x 6 + 8: edge to edge
  EXPECT_EQ(packed[0].first, 10);
  EXPECT_EQ(packed[7].second, 50);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(packed[static_cast<std::size_t>(i)].first, packed[static_cast<std::size_t>(i) - 1].second);
  const auto wide = unifiedTopBar319(232, 1264, 6);
  EXPECT_EQ(wide[7].second, 1264);  // the last slot takes the remainder
  EXPECT_EQ(wide[7].first, 989);
}

TEST_F(Layout, BannerReflow) {
  setUiScale(1.0);
  std::vector<widget> ws(1);  // a widget before the first panel is left alone
  ws[0].l = 5;
  widget p = panelTemplate();
  p.style = 3;
  ws.push_back(p);
  widget b = buttonTemplate();
  for (const char* t : {"Install 2.0 now", "On close", "Not now"}) {
    b.text = t;
    ws.push_back(b);
  }
  const int y = reflowTopBanners324(ws, 0, 0, 300, 50);
  EXPECT_EQ(ws[0].l, 5);
  // No label: the buttons start sc(8) below the top; the third no longer fits and wraps.
  EXPECT_EQ(box(&ws[2]), (Box{10, 58, 10 + 9 * 15 + 22, 88}));
  EXPECT_EQ(box(&ws[3]), (Box{173, 58, 173 + 9 * 8 + 22, 88}));
  EXPECT_EQ(box(&ws[4]), (Box{10, 93, 10 + 9 * 7 + 22, 123}));
  EXPECT_EQ(ws[1].b, 123 + 8);
  EXPECT_EQ(y, 123 + 8 + 6);

  std::vector<widget> fresh;
  widget fp = panelTemplate();
  fp.id = 28099;
  fresh.push_back(fp);
  widget l = labelTemplate(false, true);
  l.text = "MAP NOT RE-CHECKED";
  fresh.push_back(l);
  l.text = "a long message";
  fresh.push_back(l);
  b.id = 28099;
  b.text = "Details";
  fresh.push_back(b);
  EXPECT_EQ(reflowTopBanners324(fresh, 0, 232, 1264, 52), 52 + 34 + 5);
  EXPECT_EQ(box(&fresh[0]), (Box{1264 - 430, 52, 1264, 86}));
  EXPECT_EQ(fresh[1].text, "Map not re-checked");
  EXPECT_EQ(fresh[1].style, 7);
  EXPECT_TRUE(fresh[1].small);
  EXPECT_EQ(fresh[2].text, "");
  EXPECT_EQ(box(&fresh[2]), (Box{232, 52, 232, 52}));
  EXPECT_EQ(box(&fresh[3]), (Box{1264 - 80, 55, 1264 - 6, 83}));

  std::vector<widget> none(2);
  EXPECT_EQ(reflowTopBanners324(none, 0, 0, 100, 77), 77);
}

}  // namespace
}  // namespace lw
