#include "ui/log_pane.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

TEST(LogPane, LineColoursBySubstring) {
  testing::freshUI(1.0);
  const Theme& th = theme();
  struct Case {
    std::string line;
    Rgb want;
  } cases[] = {
      {"12:00:00 ERROR lost it", colBad},       // 22 bytes with ERROR
      {"12:00:00.000 PANIC in ui task", colBad},
      {"scan step FAILED", colBad},
      {"abcdefghERROR", th.colDim},             // exactly 13 bytes: not red by that rule
      {"abcdefERROR WARN", colBad},
      {"WARN ERROR x", colWarn},                // short: falls through to WARN
      {"WARN and then Saved", colWarn},
      {"Calibration OK", colGood},
      {"Saved project", colGood},
      {"OK at the start", th.colDim},           // " OK" needs the space
      {"plain line", th.colDim},
  };
  for (const Case& c : cases) EXPECT_TRUE(testing::same(logLineColour(c.line), c.want, 0)) << c.line;
}

TEST(LogPane, ViewFollowsTheEndAndScrollsUp) {
  testing::freshUI(1.0);
  // Room for 10 lines: (t..b) = 10 x sc(17) + sc(8) + sc(10).
  const int t = 0, b = 10 * 17 + 18;
  struct Case {
    int count, scroll, first, rows;
  } cases[] = {{100, 0, 90, 10}, {100, 95, 0, 10}, {100, 5, 85, 10}, {3, 0, 0, 10}, {0, 0, 0, 10}};
  for (const Case& c : cases) {
    LogView v = logPaneView(c.count, c.scroll, t, b);
    EXPECT_EQ(v.first, c.first) << c.count << "/" << c.scroll;
    EXPECT_EQ(v.rows, c.rows);
  }
  EXPECT_EQ(logPaneView(10, 0, 0, 5).rows, 1);  // at least one line
}

class LogPaneDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::freshUI(1.0);
    drainLogPane();
  }
  testing::Pic draw(int W, int H) {
    testing::Pic p(W, H);
    Canvas c(p.px.data(), W, H);
    c.clear(theme().colBg);
    drawLogPane(c, uiSt(), 0, 0, W, H);
    c.flush();
    return p;
  }
};

TEST_F(LogPaneDraw, PumpedLinesAreDrawnInTheirColours) {
  logf("Project loaded");
  logf("WARN camera is slow");
  logf("ERROR projector lost");
  logf("ERROR projector lost");  // folds into a repeat
  logf("Calibration OK");
  uiSt().pumpLog();
  ASSERT_EQ(uiSt().logLines.size(), 4u);
  EXPECT_NE(uiSt().logLines[2].find("[repeated 2 times; latest "), std::string::npos);
  EXPECT_TRUE(uiSt().logDirty);
  testing::Pic p = draw(600, 200);
  EXPECT_FALSE(uiSt().logDirty);
  const Rgb want[] = {theme().colDim, colWarn, colBad, colGood};
  for (int k = 0; k < 4; ++k) {
    const int top = sc(4) + k * sc(17);
    EXPECT_TRUE(testing::inkIs(p, sc(8), top, 600 - sc(8), top + sc(17), kLogPaneFill, want[k]))
        << k << ": " << testing::str(testing::strongestInk(p, sc(8), top, 600 - sc(8), top + sc(17), kLogPaneFill));
  }
  // Empty log: the box alone.
  resetUiStateForTesting();
  testing::Pic e = draw(600, 200);
  EXPECT_TRUE(testing::same(e.at(300, 100), kLogPaneFill, 0));
  EXPECT_TRUE(testing::same(e.at(0, 100), theme().colBorder, 0));
}

TEST_F(LogPaneDraw, RewrapsOnAWidthChangeAndColoursEveryPiece) {
  std::string longErr = "ERROR";
  for (int i = 0; i < 30; ++i) longErr += " word" + std::to_string(i);
  uiSt().logLines = {"short one", longErr};
  uiSt().logDirty = true;
  draw(300, 300);
  const int charW = uiSt().logCharW;
  ASSERT_GE(charW, 4);
  const std::size_t narrow = uiSt().logWrapped.size();
  EXPECT_GT(narrow, 3u);
  EXPECT_EQ(uiSt().logWrapW, 300 - sc(16));
  // Every piece of the long line shares its colour.
  testing::Pic p = draw(300, 300);
  for (std::size_t k = 1; k < narrow && k < 8; ++k) {
    const int top = sc(4) + static_cast<int>(k) * sc(17);
    EXPECT_TRUE(testing::inkIs(p, sc(8), top, 300 - sc(8), top + sc(17), kLogPaneFill, colBad)) << k;
  }
  draw(1600, 300);  // wider: rebuilt without a new line arriving
  EXPECT_LT(uiSt().logWrapped.size(), narrow);
  EXPECT_EQ(uiSt().logWrapW, 1600 - sc(16));
  EXPECT_EQ(uiSt().logCharW, charW);  // measured once
}

TEST_F(LogPaneDraw, ScrolledViewShowsOlderLines) {
  for (int i = 0; i < 40; ++i) uiSt().logLines.push_back(i == 0 ? "Saved first" : "line " + std::to_string(i));
  uiSt().logDirty = true;
  const int H = 10 * sc(17) + sc(18);
  testing::Pic end = draw(600, H);
  EXPECT_FALSE(testing::inkIs(end, sc(8), sc(4), 600 - sc(8), sc(4) + sc(17), kLogPaneFill, colGood));
  uiSt().logScroll = 35;  // past the top: stops at the first line
  testing::Pic top = draw(600, H);
  EXPECT_TRUE(testing::inkIs(top, sc(8), sc(4), 600 - sc(8), sc(4) + sc(17), kLogPaneFill, colGood));
}

}  // namespace
}  // namespace lw
