#include "ui/painter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/headless_window_system.h"
#include "platform/process.h"
#include "testing/private_x.h"
#include "testing/temp_dir.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

using testing::Pic;

class Painter : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { testing::freshUI(GetParam()); }
  Pic paintOnly(std::vector<widget> ws, int hover = -1, int pressed = -1) {
    testing::setWidgets(std::move(ws));
    {
      std::lock_guard g(uiSt().mu);
      uiSt().hover = hover;
      uiSt().pressed = pressed;
    }
    Pic p(sc(700), sc(420));
    paint(uiSt(), p.px.data(), p.W, p.H);
    return p;
  }
};

struct Probe {
  const char* name;
  std::function<widget()> make;
  int hover;  // 0: the widget is under the mouse
  bool pressed;
  std::function<std::pair<int, int>(const widget&)> at;
  std::function<Rgb()> want;
};

int midY(const widget& w) { return static_cast<int>((w.t + w.b) / 2); }

TEST_P(Painter, EveryKindAndStyleFillsWhereItShould) {
  const Theme& th = theme();
  auto button = [](int style, bool on = false, bool enabled = true) {
    return [=] {
      widget w = testing::mk(kindButton, 7, sc(40), sc(40), sc(240), sc(76), "Start");
      w.style = style;
      w.on = on;
      w.enabled = enabled;
      return w;
    };
  };
  auto leftMid = [](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(4), midY(w)}; };
  auto toggle = [](bool on) {
    return [=] {
      widget w = testing::mk(kindToggle, 9, sc(40), sc(100), sc(340), sc(130), "Beat sync");
      w.on = on;
      return w;
    };
  };
  auto track = [](int dx) {
    return [=](const widget& w) { return std::pair{static_cast<int>(w.r) - sc(42) + sc(dx), midY(w)}; };
  };
  auto list = [] {
    widget w = testing::mk(kindList, 55, sc(40), sc(40), sc(300), sc(200));
    w.items = {"Scene one", "Scene two", "Scene three"};
    w.sel = 1;
    return w;
  };
  auto rowAt = [](int row) {
    return [=](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(6), static_cast<int>(w.t) + sc(4) + row * sc(30) + sc(14)}; };
  };
  auto drop = [] {
    widget w = testing::mk(kindDrop, 742, sc(40), sc(40), sc(300), sc(70));
    w.items = {"Skin: Midnight (default)", "Skin: Paper (light)"};
    return w;
  };
  auto nav = [](bool on) {
    return [=] {
      widget w = testing::mk(kindNav, 503, sc(10), sc(40), sc(200), sc(76), "Show");
      w.on = on;
      return w;
    };
  };
  auto rightMid = [](const widget& w) { return std::pair{static_cast<int>(w.r) - sc(4), midY(w)}; };
  auto panel = [](std::int64_t id, int style) {
    return [=] {
      widget w = testing::mk(kindPanel, id, sc(40), sc(40), sc(400), sc(200), "Projector");
      w.style = style;
      return w;
    };
  };
  auto panelBody = [](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(20), static_cast<int>(w.b) - sc(20)}; };
  auto step = [](int state) {
    return [=] {
      widget w = testing::mk(kindStep, 0, sc(40), sc(40), sc(600), sc(90), "Aim the camera");
      w.state = state;
      return w;
    };
  };
  auto badgeTop = [](const widget& w) {
    const int d = sc(26), x = static_cast<int>(w.l) + sc(10), y = static_cast<int>(w.t) + (static_cast<int>(w.b - w.t) - d) / 2;
    return std::pair{x + d / 2, y + sc(3)};
  };
  auto progress = [](double f) {
    return [=] {
      widget w = testing::mk(kindProgress, 0, sc(40), sc(40), sc(440), sc(56));
      w.frac = f;
      return w;
    };
  };
  auto image = [](bool on) {
    return [=] {
      widget w = testing::mk(kindImage, 7, sc(40), sc(40), sc(240), sc(200), "Ghosts");
      w.on = on;
      Frame f = newFrame(40, 20);
      for (std::size_t i = 0; i < f.Pix.size(); i += 4) f.Pix[i + 2] = 255;  // red
      w.img = std::make_shared<const Frame>(std::move(f));
      return w;
    };
  };
  auto leftEdge = [](const widget& w) { return std::pair{static_cast<int>(w.l), midY(w)}; };
  auto c = [](Rgb v) { return [=] { return v; }; };

  const Probe probes[] = {
      {"button plain", button(0), -1, false, leftMid, c(th.colButton)},
      {"button chosen", button(0, true), -1, false, leftMid, c(th.colPanel2)},
      {"button hot", button(0), 0, false, leftMid, c(th.colButtonHi)},
      {"button primary", button(1), -1, false, leftMid, c(th.colAccent)},
      {"button primary hot", button(1), 0, false, leftMid, c(th.colAccentHi)},
      {"button danger", button(2), -1, false, leftMid, c(colBad)},
      {"button quiet", button(3), -1, false, leftMid, c(th.colPanel)},
      {"button quiet border", button(3), -1, false, leftEdge, c(th.colBorder)},
      {"button style 4 is plain", button(4), -1, false, leftMid, c(th.colButton)},
      {"button success", button(5), -1, false, leftMid, c(colGood)},
      {"button disabled", button(1, false, false), -1, false, leftMid, c(th.colPanel2)},
      {"button pressed", button(1), 0, true, leftMid, c(th.colBorder)},
      {"button pressed elsewhere", button(1), -1, true, leftMid, c(th.colAccent)},
      {"toggle off track", toggle(false), -1, false, track(34), c(th.colButton)},
      {"toggle off knob", toggle(false), -1, false, track(11), c(th.colText)},
      {"toggle on track", toggle(true), -1, false, track(8), c(th.colAccent)},
      {"toggle on knob", toggle(true), -1, false, track(31), c(th.colText)},
      {"list row", list, -1, false, rowAt(0), c(th.colPanel2)},
      {"list selected row", list, -1, false, rowAt(1), c(th.colAccent)},
      {"drop closed", drop, -1, false, leftMid, c(th.colButton)},
      {"drop hot", drop, 0, false, leftMid, c(th.colButtonHi)},
      {"nav current", nav(true), -1, false, rightMid, c(th.colPanel2)},
      {"nav current bar", nav(true), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(2), midY(w)}; }, c(th.colAccent)},
      {"nav hot", nav(false), 0, false, rightMid, c(th.colPanel)},
      {"nav plain", nav(false), -1, false, rightMid, c(th.colBg)},
      {"panel", panel(0, 0), -1, false, panelBody, c(th.colPanel)},
      {"panel border", panel(0, 0), -1, false, leftEdge, c(th.colBorder)},
      {"panel amber", panel(0, 4), -1, false, panelBody, c(colWarn)},
      {"panel green", panel(0, 5), -1, false, panelBody, c(colGood)},
      {"note panel", panel(kNotePanelID, 0), -1, false, panelBody, c(Rgb{246, 220, 153})},
      {"step row", step(1), -1, false, rightMid, c(th.colPanel2)},
      {"step ok", step(1), -1, false, badgeTop, c(colGood)},
      {"step running", step(2), -1, false, badgeTop, c(th.colAccent)},
      {"step attention", step(3), -1, false, badgeTop, c(colWarn)},
      {"step done", step(4), -1, false, badgeTop, c(th.colDim)},
      {"step none", step(0), -1, false, badgeTop, c(th.colDim)},
      {"step unknown", step(9), -1, false, badgeTop, c(th.colDim)},
      {"progress fill", progress(0.5), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(100), midY(w)}; }, c(th.colAccent)},
      {"progress rest", progress(0.5), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.r) - sc(16), midY(w)}; }, c(th.colPanel2)},
      {"progress thinner than high", progress(0.02), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(8), midY(w)}; }, c(th.colPanel2)},
      {"progress zero", progress(0), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.l) + sc(100), midY(w)}; }, c(th.colPanel2)},
      {"progress past one stays inside", progress(1.7), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.r) + sc(4), midY(w)}; }, c(th.colBg)},
      {"image picture", image(false), -1, false, [](const widget& w) { return std::pair{static_cast<int>(w.l + w.r) / 2, (static_cast<int>(w.t) + sc(4) + static_cast<int>(w.b) - sc(28)) / 2}; }, c(Rgb{255, 0, 0})},
      {"image border", image(false), -1, false, leftEdge, c(th.colBorder)},
      {"image border chosen", image(true), -1, false, leftEdge, c(th.colAccent)},
      {"image border hot", image(false), 0, false, leftEdge, c(th.colAccentHi)},
  };
  for (const Probe& p : probes) {
    widget w = p.make();
    Pic pic = paintOnly({w}, p.hover, p.pressed ? 0 : -1);
    auto [x, y] = p.at(w);
    EXPECT_TRUE(testing::same(pic.at(x, y), p.want())) << p.name << " at " << x << "," << y << ": "
                                                       << testing::str(pic.at(x, y)) << " want "
                                                       << testing::str(p.want());
  }
}

struct InkProbe {
  const char* name;
  std::function<widget()> make;
  std::function<Rgb()> bg, ink;  // ink {} : no ink at all
  bool none;
};

TEST_P(Painter, TextColoursByKindAndStyle) {
  const Theme& th = theme();
  auto label = [](int style, bool small = false) {
    return [=] {
      widget w = labelTemplate(small);
      w.l = sc(40), w.t = sc(40), w.r = sc(400), w.b = sc(80);
      w.text = "Projector ready";
      w.style = style;
      return w;
    };
  };
  auto c = [](Rgb v) { return [=] { return v; }; };
  auto withStyle = [](widget w, int style) {
    w.style = style;
    return w;
  };
  auto favourite = [] {
    widget w = testing::mk(kindImage, 7, sc(40), sc(40), sc(240), sc(200), "");
    w.state = 1;
    return w;
  };
  auto drop = [](std::int64_t id) {
    return [=] {
      widget w = testing::mk(kindDrop, id, sc(40), sc(40), sc(300), sc(70));
      w.items = {"a", "b"};
      w.sel = -1;
      return w;
    };
  };
  const InkProbe probes[] = {
      {"label", label(0), c(th.colBg), c(th.colText), false},
      {"label small", label(0, true), c(th.colBg), c(th.colDim), false},
      {"label title", label(1), c(th.colBg), c(th.colText), false},
      {"label red", label(2), c(th.colBg), c(colBad), false},
      {"label amber", label(4), c(th.colBg), c(colWarn), false},
      {"label green", label(5), c(th.colBg), c(colGood), false},
      {"label accent", label(6), c(th.colBg), c(th.colAccent), false},
      {"label black", label(7), c(th.colBg), c(Rgb{0, 0, 0}), false},
      {"success caption", [=] { return withStyle(testing::mk(kindButton, 1, sc(40), sc(40), sc(240), sc(76), "Go"), 5); },
       c(colGood), c(th.colBg), false},
      {"disabled caption", [] { widget w = testing::mk(kindButton, 1, sc(40), sc(40), sc(240), sc(76), "Go"); w.enabled = false; return w; },
       c(th.colPanel2), c(th.colDim), false},
      {"favourite star", favourite, c(th.colPanel2), c(colWarn), false},
      {"history placeholder", drop(kOutlineHistoryDropID), c(th.colButton), c(th.colText), false},
      {"no selection", drop(5), c(th.colButton), {}, true},
      {"note panel has no title", [] { return testing::mk(kindPanel, kNotePanelID, sc(40), sc(40), sc(400), sc(200), "Note"); },
       c(Rgb{246, 220, 153}), {}, true},
  };
  for (const InkProbe& p : probes) {
    widget w = p.make();
    Pic pic = paintOnly({w});
    // The text area: the widget without its right end (drop-down mark, favourite star live there)...
    int l = static_cast<int>(w.l) + sc(6), t = static_cast<int>(w.t) + sc(3), r = static_cast<int>(w.r) - sc(30),
        b = static_cast<int>(w.b) - sc(3);
    if (w.kind == kindImage) l = static_cast<int>(w.r) - sc(24), t = static_cast<int>(w.b) - sc(24), r = static_cast<int>(w.r) - sc(8);
    if (w.kind == kindPanel) b = static_cast<int>(w.t) + sc(34);
    if (p.none) {
      int d = 0;
      testing::strongestInk(pic, l, t, r, b, p.bg(), &d);
      EXPECT_LT(d, 6) << p.name;
    } else {
      EXPECT_TRUE(testing::inkIs(pic, l, t, r, b, p.bg(), p.ink()))
          << p.name << ": " << testing::str(testing::strongestInk(pic, l, t, r, b, p.bg()));
    }
  }
}

TEST_P(Painter, ButtonsOnOneRowShareTheSmallestFont) {
  auto btn = [](int l, int t, const char* text) { return testing::mk(kindButton, 1, sc(l), sc(t), sc(l + 110), sc(t + 34), text); };
  const std::vector<widget> row = {btn(20, 20, "Go"), btn(140, 20, "Stop"),
                                   btn(260, 20, "Calibrate the projector image now"), btn(20, 80, "Go")};
  Pic one = paintOnly({row[0]});
  Pic three = paintOnly(row);
  {
    Canvas cv(three.px.data(), three.W, three.H);
    EXPECT_EQ(buttonRowFonts(cv, row), (std::vector<int>{3, 3, 3, 0}));
  }
  const Rgb bg = theme().colButton;
  auto alone = testing::inkColumns(one, sc(28), sc(24), sc(122), sc(50), bg);
  auto shared = testing::inkColumns(three, sc(28), sc(24), sc(122), sc(50), bg);
  auto below = testing::inkColumns(three, sc(28), sc(84), sc(122), sc(110), bg);
  ASSERT_GE(alone.first, 0);
  EXPECT_LT(shared.second - shared.first, alone.second - alone.first);  // "Go" in size 11
  EXPECT_EQ(below, alone);                                              // another row keeps the body font
  // The long caption still does not fit: cut with an ellipsis inside its button.
  auto longInk = testing::inkColumns(three, sc(260), sc(30), sc(370), sc(44), bg);
  EXPECT_LE(longInk.second, sc(370) - sc(8));
}

TEST_P(Painter, PageBodyIsClippedAndShowsItsScrollBar) {
  const Theme& th = theme();
  widget header = testing::mk(kindPanel, 0, sc(10), sc(10), sc(600), sc(60), "");
  const int clipT = sc(70), clipB = clipT + 280;
  widget moved = testing::mk(kindButton, 4, sc(40), clipB - 30, sc(240), clipB + 30, "Scrolled");
  moved.style = 2;
  widget after = testing::mk(kindButton, 5, sc(300), clipB + 10, sc(500), clipB + 50, "After");
  after.style = 5;
  testing::setWidgets({header, moved, after});
  {
    std::lock_guard g(uiSt().mu);
    uiSt().scrollFirst = 1;
    uiSt().scrollEnd = 2;
    uiSt().scrollClip = RectLTRB{sc(20), clipT, sc(620), clipB};
    uiSt().scrollMax = 280;
    uiSt().scroll = 140;
  }
  Pic p(sc(700), sc(420));
  paint(uiSt(), p.px.data(), p.W, p.H);
  EXPECT_TRUE(testing::same(p.at(sc(44), clipB - 2), colBad));
  EXPECT_TRUE(testing::same(p.at(sc(44), clipB + 2), th.colBg));    // cut at the clip's bottom
  EXPECT_TRUE(testing::same(p.at(sc(304), clipB + 30), colGood));     // after the body: no clip
  // View 280 with 280 to scroll: thumb half the view, half-way down.
  const ScrollBarGeom& sb = uiSt().scrollBar;
  EXPECT_EQ(sb.x0, sc(620) - sc(6));
  EXPECT_EQ(sb.x1, sc(620) - sc(2));
  EXPECT_EQ(sb.thumbH, 140);
  EXPECT_EQ(sb.thumbY, sc(70) + 70);
  EXPECT_TRUE(testing::same(p.at(sc(620) - sc(4), sb.thumbY + sb.thumbH / 2), th.colDim));
  EXPECT_TRUE(testing::same(p.at(sc(620) - sc(4), sb.thumbY - 3), th.colBg));

  // No page body: unclipped and no bar.
  {
    std::lock_guard g(uiSt().mu);
    uiSt().scrollFirst = uiSt().scrollEnd = 0;
  }
  paint(uiSt(), p.px.data(), p.W, p.H);
  EXPECT_EQ(uiSt().scrollBar.x1, 0);
  EXPECT_TRUE(testing::same(p.at(sc(44), clipB + 2), colBad));
}

TEST_P(Painter, SceneListClampsAndOtherListsDoNot) {
  widget scenes = testing::mk(kindList, kSceneListID, sc(20), sc(20), sc(300), sc(20) + sc(8) + 4 * sc(30));
  for (int i = 0; i < 10; ++i) scenes.items.push_back("Scene " + std::to_string(i));
  scenes.sel = 6;
  widget other = scenes;
  other.id = 300;
  other.l = sc(340), other.r = sc(620);
  {
    std::lock_guard g(uiSt().mu);
    uiSt().listScroll = 9;
  }
  Pic p = paintOnly({scenes, other});
  EXPECT_EQ(uiSt().listScroll, 6);
  // Item 6 is the top row of the scene list, selected.
  EXPECT_TRUE(testing::same(p.at(sc(26), sc(24) + sc(14)), theme().colAccent));
  // The scene list shows where it is (bar at its right), the other list does not.
  EXPECT_TRUE(testing::same(p.at(sc(300) - sc(5), sc(20) + sc(8) + 4 * sc(30) - sc(10)), theme().colDim));
  EXPECT_TRUE(testing::same(p.at(sc(620) - sc(5), sc(20) + sc(8) + 4 * sc(30) - sc(10)), theme().colPanel2));
}

TEST_P(Painter, LabelsWrapOrFitOnOneLine) {
  const std::string words = "The camera looks at the wall while the projector shows dots one after another";
  widget wrapped = labelTemplate();
  wrapped.l = sc(20), wrapped.t = sc(20), wrapped.r = sc(220), wrapped.b = sc(120);
  wrapped.text = words;
  widget oneLine = wrapped;
  oneLine.on = true;
  oneLine.l = sc(320), oneLine.r = sc(520);
  Pic p = paintOnly({wrapped, oneLine});
  const Rgb bg = theme().colBg;
  auto rowsWithInk = [&](int l, int r) {
    int n = 0;
    for (int y = sc(20); y < sc(120); ++y)
      if (testing::inkColumns(p, l, y, r, y + 1, bg).first >= 0) ++n;
    return n;
  };
  // Wrapped from the top over several lines; the single line is shrunk and cut, never taller than a line.
  EXPECT_GT(rowsWithInk(sc(20), sc(220)), 3 * sc(12));
  EXPECT_LE(rowsWithInk(sc(320), sc(520)), sc(17));
  EXPECT_GE(testing::inkColumns(p, sc(20), sc(20), sc(220), sc(36), bg).first, 0);  // starts at the top
  auto cut = testing::inkColumns(p, sc(320), sc(20), sc(600), sc(120), bg);
  EXPECT_LT(cut.second, sc(520));
}

TEST_P(Painter, CompactStepRowCutsItsTitleBeforeTheButtons) {
  widget w = testing::mk(kindStep, 0, sc(20), sc(20), sc(660), sc(80),
                         "Point the camera at the wall and keep it still while the dots are shown and read back");
  Pic p = paintOnly({w});
  const Rgb bg = theme().colPanel2;
  auto ink = testing::inkColumns(p, sc(60), sc(26), sc(660), sc(46), bg);
  EXPECT_GT(ink.second, sc(660) - sc(200));
  EXPECT_LT(ink.second, sc(660) - sc(110));
}

INSTANTIATE_TEST_SUITE_P(Scales, Painter, ::testing::Values(1.0, 1.5));

// A sample page: one of every common kind, as a page of the control window would show them.
void loadSamplePage() {
  testing::freshUI(1.0);
  std::vector<widget> ws;
  auto add = [&](widget w) { ws.push_back(std::move(w)); };
  const char* pages[] = {"Guided setup", "Show", "Calibrate", "Effects", "Settings"};
  for (int i = 0; i < 5; ++i) {
    widget n = testing::mk(kindNav, 500 + i, 10, 20 + i * 40, 190, 56 + i * 40, pages[i]);
    n.on = i == 1;
    add(n);
  }
  add(testing::mk(kindPanel, 0, 210, 20, 880, 250, "Show"));
  widget b1 = testing::mk(kindButton, 10, 230, 64, 380, 98, "Play");
  b1.style = 1;
  add(b1);
  add(testing::mk(kindButton, 11, 390, 64, 540, 98, "Pause"));
  widget b3 = testing::mk(kindButton, 12, 550, 64, 700, 98, "Blackout everything now");
  b3.style = 2;
  add(b3);
  widget t = testing::mk(kindToggle, 13, 230, 110, 540, 140, "Follow the beat");
  t.on = true;
  add(t);
  widget d = testing::mk(kindDrop, 742, 560, 110, 860, 140);
  d.items = {"Skin: Midnight (default)", "Skin: Paper (light)", "Skin: Neon (high contrast)"};
  d.sel = 0;
  add(d);
  widget pr = testing::mk(kindProgress, 0, 230, 156, 860, 170);
  pr.frac = 0.6;
  add(pr);
  widget lb = labelTemplate(true);
  lb.l = 230, lb.t = 180, lb.r = 860, lb.b = 240;
  lb.text = "Scenes play in order. A scene with a beat loop follows the music; the rest change every few seconds.";
  add(lb);
  widget st = testing::mk(kindStep, 0, 210, 262, 880, 318, "Find the projector");
  st.sub = "The camera sees the whole image.";
  st.state = 1;
  add(st);
  widget list = testing::mk(kindList, kSceneListID, 210, 330, 500, 460);
  list.items = {"Spooky fog", "Lightning", "Ghost parade", "Bats", "Pumpkins"};
  list.sel = 1;
  add(list);
  widget card = testing::mk(kindImage, 20, 520, 330, 690, 460, "Ghost parade");
  Frame f = newFrame(64, 40);
  for (std::int64_t y = 0; y < 40; ++y)
    for (std::int64_t x = 0; x < 64; ++x) {
      std::uint8_t* px = &f.Pix[static_cast<std::size_t>((y * 64 + x) * 4)];
      px[0] = static_cast<std::uint8_t>(x * 4), px[1] = static_cast<std::uint8_t>(y * 6), px[2] = 180;
    }
  card.img = std::make_shared<const Frame>(std::move(f));
  card.state = 1;
  add(card);
  add(testing::mk(kindLog, 112, 210, 470, 880, 590));
  testing::setWidgets(ws);
  for (const char* l : {"12:00:00.000 Project loaded: 3 scenes", "12:00:01.000 WARN camera is slow",
                        "12:00:02.000 Calibration OK", "12:00:03.000 ERROR projector lost"})
    uiSt().logLines = uiSt().logRepeat.append(std::move(uiSt().logLines), l);
  uiSt().logDirty = true;
}

constexpr int kShotW = 900, kShotH = 600;
constexpr const char* kShotTitle = "uikit sample page";

// Shows the sample page in a window of the current window system; fn runs after each present.
WindowId showSamplePage(WindowSystem& ws, std::function<void()> afterPresent) {
  WindowSpec spec{kShotTitle, 0, 0, kShotW, kShotH};
  spec.resizable = false;
  auto win = ws.createWindow(spec, [&ws, afterPresent](WindowId id, const WindowEvent& ev) {
    if (ev.type != WindowEvent::Type::Paint) return;
    int cw = 0, ch = 0;
    ws.clientSize(id, cw, ch);
    if (cw <= 0 || ch <= 0) return;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(cw) * ch * 4);
    paint(uiSt(), buf.data(), cw, ch);
    ws.present(id, BgraView{buf.data(), buf.size(), cw, ch});
    afterPresent();
  });
  if (!win) return 0;
  ws.showWindow(*win, false);
  ws.invalidate(*win);
  return *win;
}

// Pixels that differ between two BGRA pictures of one size (the fourth byte ignored).
int differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.size(); i += 4)
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++n;
  return n;
}

// Kept with the test output for a look by eye.
TEST(PainterScreenshot, SamplePageThroughTheHeadlessWindow) {
  loadSamplePage();
  auto h = std::make_unique<HeadlessWindowSystem>();
  HeadlessWindowSystem* hs = h.get();
  auto prevWs = setWindowSystem(std::move(h));
  const WindowId win = showSamplePage(*hs, [hs] { hs->quit(0); });
  ASSERT_NE(win, 0u);
  hs->runLoop();
  int fw = 0, fh = 0;
  std::vector<std::uint8_t> shot = hs->frame(win, fw, fh);
  ASSERT_EQ(fw, kShotW);
  ASSERT_EQ(fh, kShotH);
  const auto path = testing::testOutputDir("ui") / "sample_page_headless.png";
  ASSERT_TRUE(writePng(BgraView{shot.data(), shot.size(), fw, fh}, path.string()));
  // The window shows exactly what the painter drew.
  Pic direct(kShotW, kShotH);
  paint(uiSt(), direct.px.data(), kShotW, kShotH);
  EXPECT_EQ(differing(shot, direct.px), 0);
  setWindowSystem(std::move(prevWs));
}

// The child side of the X test below: shows the sample page with the real window system, says so on
// its output and stays until the parent has taken its picture.
TEST(PainterScreenshot, XChild) {
  const char* done = std::getenv("LW_UI_X_CHILD_DONE");
  if (!done || !*done) GTEST_SKIP() << "runs as the child of SamplePageUnderAPrivateXServer";
  auto ws = makeSdlWindowSystem();
  ASSERT_TRUE(ws) << ws.error().message();
  WindowSystem& sys = **ws;
  loadSamplePage();
  bool said = false;
  const WindowId win = showSamplePage(sys, [&] {
    if (!said) std::printf("PRESENTED\n");
    std::fflush(stdout);
    said = true;
  });
  ASSERT_NE(win, 0u);
  sys.setTimer(win, 1, std::chrono::milliseconds(50));
  auto w0 = std::chrono::steady_clock::now();
  // The parent's "done" file (or 30 s) ends the loop; timer events reach the window's handler, so poll here.
  std::thread([&sys, done, w0] {
    while (!std::filesystem::exists(done) && std::chrono::steady_clock::now() - w0 < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sys.quit(0);
  }).detach();
  sys.runLoop();
}

// XWD picture of a 24-bit TrueColor window (32 bits per pixel) as BGRA rows; empty when it is not one.
std::vector<std::uint8_t> fromXwd(const std::string& d, int& w, int& h) {
  auto u32 = [&](std::size_t off) -> std::uint32_t {
    if (off + 4 > d.size()) return 0;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[off])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[off + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[off + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[off + 3]));
  };
  const std::uint32_t headerSize = u32(0), width = u32(16), height = u32(20), byteOrder = u32(28),
                      bpp = u32(44), bpl = u32(48), redMask = u32(56), ncolors = u32(76);
  w = h = 0;
  if (bpp != 32 || width == 0 || height == 0 || width > 10000 || height > 10000 || bpl < width * 4 ||
      redMask != 0xff0000)
    return {};
  const std::size_t start = headerSize + static_cast<std::size_t>(ncolors) * 12;
  if (d.size() < start + static_cast<std::size_t>(bpl) * height) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + start + y * bpl + x * 4;
      std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                                       : (p[3] | p[2] << 8 | p[1] << 16 | static_cast<std::uint32_t>(p[0]) << 24);
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * width + x) * 4];
      o[0] = static_cast<std::uint8_t>(v), o[1] = static_cast<std::uint8_t>(v >> 8),
      o[2] = static_cast<std::uint8_t>(v >> 16), o[3] = 0;
    }
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return out;
}

// The same page in a real window on a private X server, read back from the server with xwd.
TEST(PainterScreenshot, SamplePageUnderAPrivateXServer) {
  const std::string xwd = findExecutable("xwd");
  if (xwd.empty()) GTEST_SKIP() << "xwd missing";
  testing::PrivateX x;
  if (!x.start()) GTEST_SKIP() << "no private X server";
  const std::string display = x.display();
  testing::TempDir tmp;
  const std::string done = (tmp / "done").string();
  auto child = ChildProcess::start(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=PainterScreenshot.XChild"},
      {"DISPLAY=" + display, "LW_PLATFORM=", "LW_UI_X_CHILD_DONE=" + done, "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(child);
  ASSERT_TRUE((*child)->readUntil([](const std::string& s) { return s.find("PRESENTED") != std::string::npos; },
                                  std::chrono::seconds(30)))
      << (*child)->output();

  loadSamplePage();
  Pic direct(kShotW, kShotH);
  paint(uiSt(), direct.px.data(), kShotW, kShotH);
  std::vector<std::uint8_t> shot;
  int sw = 0, sh = 0, diff = -1;
  // The server may show the picture a moment after the present: look again for up to five seconds.
  for (int i = 0; i < 50 && diff != 0; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ProcessSpec q;
    q.argv = {xwd, "-silent", "-display", display, "-name", kShotTitle};
    q.captureStderr = false;
    auto r = runProcess(q, std::chrono::seconds(10));
    ASSERT_TRUE(r);
    shot = fromXwd(r->out, sw, sh);
    if (sw == kShotW && sh == kShotH) diff = differing(shot, direct.px);
  }
  testing::writeFile(done, "done");
  EXPECT_EQ((*child)->wait(std::chrono::seconds(30)), std::optional<int>(0)) << (*child)->output();
  ASSERT_EQ(sw, kShotW);
  ASSERT_EQ(sh, kShotH);
  const auto path = testing::testOutputDir("ui") / "sample_page_x.png";
  ASSERT_TRUE(writePng(BgraView{shot.data(), shot.size(), sw, sh}, path.string()));
  EXPECT_EQ(diff, 0);
}

}  // namespace
}  // namespace lw
