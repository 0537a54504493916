#include "base/log_pane_text.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(LogPaneText, RepeatsFoldIntoOneLine) {
  std::vector<std::string> pane;
  logViewRepeat rep;
  pane = rep.append(pane, "12:00:00.000 camera lost");
  pane = rep.append(pane, "12:00:01.500 camera lost");
  pane = rep.append(pane, "12:00:02.000 camera lost");
  ASSERT_EQ(pane.size(), 1u);
  EXPECT_EQ(pane[0], "12:00:00.000 camera lost [repeated 3 times; latest 12:00:02.000]");
  pane = rep.append(pane, "12:00:03.000 other");
  pane = rep.append(pane, "12:00:04.000 camera lost");
  EXPECT_EQ(pane.size(), 3u);
  pane = rep.append(pane, "camera lost");  // no stamp: same body folds, without a "latest" part
  EXPECT_EQ(pane.back(), "12:00:04.000 camera lost [repeated 2 times]");
  pane = rep.append(pane, "25:00:00.000 camera lost");  // not a time of day: a body of its own
  EXPECT_EQ(pane.size(), 4u);
}

TEST(LogPaneText, PaneKeepsItsNewestLines) {
  std::vector<std::string> pane;
  logViewRepeat rep;
  for (int i = 0; i < 1501; ++i) pane = rep.append(pane, "line " + std::to_string(i));
  ASSERT_EQ(pane.size(), 1000u);
  EXPECT_EQ(pane.front(), "line 501");
  pane = rep.append(pane, "line 1500");  // folding goes on with the kept last line
  EXPECT_EQ(pane.back(), "line 1500 [repeated 2 times]");
}

TEST(LogPaneText, WrapsAtSpacesNearTheLimit) {
  struct Case {
    std::string line;
    int width;
    std::vector<std::string> want;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz", 10, {"abcdefghij", "  klmnopqr", "  stuvwxyz"}},
      {"short", 3, {"short"}},  // width raised to 10
      {"aaaa bbbbbbbbbbbb", 10, {"aaaa bbbbb", "  bbbbbbb"}},  // a space at 4 is too early to break at
      {"aaaaa bbbbbbbbbb", 10, {"aaaaa", "  bbbbbbbb", "  bb"}},
      {"aaaaaaaaa bbbb", 10, {"aaaaaaaaa", "  bbbb"}},
      {"aaaaaaaaaa bbbbbbbb ", 10, {"aaaaaaaaaa", "  bbbbbbbb"}},  // a cut at the very end adds no empty piece
  };
  for (const Case& c : cases) {
    auto got = wrapLogLine(c.line, c.width);
    EXPECT_EQ(got, c.want) << c.line;
    for (const auto& p : got) EXPECT_LE(p.size(), static_cast<std::size_t>(std::max(c.width, 10)));
  }
  auto [pieces, src] = wrapLogLines({"abcdefghijklmnopqrstuvwxyz", "ok"}, 10);
  EXPECT_EQ(src, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(pieces.size(), 4u);
}

TEST(LogPaneText, CharsPerLine) {
  EXPECT_EQ(logCharsPerLine(100, 0), 100);
  EXPECT_EQ(logCharsPerLine(300, 20), 20);
  EXPECT_EQ(logCharsPerLine(1000, 8), 125);
  EXPECT_EQ(logCharsPerLine(-50, 8), 20);
}

}  // namespace
}  // namespace lw
