#include "ui/theme.h"

#include <gtest/gtest.h>

#include "testing/log_lines.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

using testing::freshUI;

TEST(Theme, ScaleTurnsLayoutLengthsIntoPixels) {
  freshUI(1.0);
  for (int n : {0, 1, 7, 30, 240}) EXPECT_EQ(sc(n), n);
  uiInit(144);
  EXPECT_EQ(sc(7), 11);
  EXPECT_EQ(sc(30), 45);
  EXPECT_EQ(uiFonts().fontBody.px, 23);  // sc(15) at 1.5
  freshUI(1.0);
  uiInit(72);  // below 96 keeps 1.0
  EXPECT_EQ(uiScale(), 1.0);
}

TEST(Theme, RescaleAdoptsNewDisplaysAndLogsOnce) {
  freshUI(1.0);
  testing::takeLogLines();
  struct Case {
    int dpi;
    double want;
    bool logs;
  } cases[] = {
      {240, 2.5, true},     // move to a 250% display
      {240, 2.5, false},    // same again: nothing
      {96, 1.0, true},      //
      {97, 97 / 96.0, true},  // 0.0104 apart: adopted
      {97, 97 / 96.0, false},
      {60, 97 / 96.0, false},   // below 96 ignored
      {400, 97 / 96.0, false},  // above 4x ignored
  };
  for (const Case& c : cases) {
    uiRescale(c.dpi, false);
    EXPECT_DOUBLE_EQ(uiScale(), c.want) << c.dpi;
    auto lines = testing::takeLogLines();
    EXPECT_EQ(!lines.empty(), c.logs) << c.dpi;
  }
  uiRescale(240, false);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(), "Display scale for this screen: 250% - layout adjusted."));
}

TEST(Theme, BigTextEnlargesTheFourFontsButNotFittedOnes) {
  freshUI(1.5);
  const UiFont fitted = fitFont(12, 400);
  uiFontBoost(1.2);
  EXPECT_EQ(uiFonts().fontBody.px, std::round(sc(15) * 1.2));
  EXPECT_EQ(uiFonts().fontTitle.px, std::round(sc(20) * 1.2));
  EXPECT_EQ(fitFont(12, 400), fitted);
  // A fitted font keeps the size of its first use across a scale change.
  uiRescale(192, true);
  EXPECT_EQ(fitFont(12, 400).px, 18);
  EXPECT_EQ(uiFonts().fontBody.px, std::round(30 * 1.2));
}

TEST(Theme, WrapCountFromWordWidths) {
  auto fixed = [](int w) { return [w](std::string_view) { return w; }; };
  struct Case {
    const char* text;
    int width, spaceW, wordW, want;
  } cases[] = {
      {"", 100, 5, 40, 0},           {"a b c", 100, 5, 40, 2},  {"long", 100, 5, 250, 3},
      {"a", 0, 5, 40, 1},            {"a  \t b", 100, 5, 40, 1}, {"a b", 100, 5, 250, 6},  // 1 + 2, then 2 + 1 more
      {"a b c d", 85, 5, 40, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapCountPure(c.text, c.width, c.spaceW, fixed(c.wordW)), c.want) << c.text << " " << c.wordW;
}

TEST(Theme, ShrinkThenEllipsis) {
  freshUI(1.0);
  testing::Pic p(400, 40);
  Canvas c(p.px.data(), p.W, p.H);
  const auto fonts = standardFonts();
  const std::string caption = "Calibrate the projector image before the show starts tonight";
  // The measured widths shrink along the list and agree with drawing: a box as wide as the size-11 width
  // takes the whole caption without an ellipsis, one pixel less cuts it.
  ASSERT_GT(textW(c, caption, fonts[0]), textW(c, caption, fonts[3]));
  const int w11 = textW(c, caption, fonts[3]);
  c.clear(Rgb{0, 0, 0});
  textFit(c, caption, 0, 0, w11, 20, Rgb{255, 255, 255}, false, fonts);
  textFit(c, caption, 0, 20, w11 - 30, 40, Rgb{255, 255, 255}, false, fonts);
  c.flush();
  auto full = testing::inkColumns(p, 0, 0, p.W, 20, Rgb{0, 0, 0});
  auto cut = testing::inkColumns(p, 0, 20, p.W, 40, Rgb{0, 0, 0});
  EXPECT_GT(full.second, w11 - 12);
  EXPECT_LT(cut.second, w11 - 30);
  EXPECT_GT(cut.second, w11 - 60);  // most of the caption, then "…"
  EXPECT_EQ(textW(c, std::string("ab\0cd", 5), fonts[0]), textW(c, "ab", fonts[0]));
  // A line break inside a one-line caption is measured as it is drawn: as a space.
  EXPECT_EQ(textW(c, "Start\nshow", fonts[0]), textW(c, "Start show", fonts[0]));
}

TEST(Theme, SkinsAndContains) {
  freshUI(1.0);
  applySkin(1);
  EXPECT_TRUE(testing::same(theme().colBg, Rgb{242, 244, 249}, 0));
  applySkin(2);
  EXPECT_TRUE(testing::same(theme().colAccent, Rgb{0, 255, 190}, 0));
  applySkin(7);
  EXPECT_TRUE(testing::same(theme().colBg, Rgb{14, 17, 24}, 0));
  EXPECT_TRUE(contains("anything", ""));
  EXPECT_TRUE(contains("", ""));
  EXPECT_FALSE(contains("", "a"));
  EXPECT_EQ(rgbc(1, 2, 3), 0x030201u);
}

}  // namespace
}  // namespace lw
