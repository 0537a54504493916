#include "show/timeline/titles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "media/picture_codec.h"
#include "show/timeline/timelapse.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

// The first row with a non-black pixel, or -1.
std::int64_t firstLitRow(const Frame& f) {
  for (std::size_t i = 0; i < f.Pix.size(); i += 4) {
    if (f.Pix[i] != 0 || f.Pix[i + 1] != 0 || f.Pix[i + 2] != 0) return static_cast<std::int64_t>(i / 4) / f.W;
  }
  return -1;
}

// The brightest pixel's B, G, R.
RGB8 brightest(const Frame& f) {
  RGB8 best;
  for (std::size_t i = 0; i < f.Pix.size(); i += 4) {
    if (f.Pix[i + 2] > best.r) best = {f.Pix[i + 2], f.Pix[i + 1], f.Pix[i]};
  }
  return best;
}

TEST(Titles, CleaningKeepsOneBreakAndFortyTwoGlyphs) {
  const std::string w42(42, 'W');
  struct {
    std::string in, want;
  } cases[] = {{"hello|world|again", "HELLO|WORLDAGAIN"},
               {"|hi", "HI"},
               {"h\xc3\xa9llo \xf0\x9f\x98\x80!", "HLLO !"},
               {"\xc3\xa9\xf0\x9f\x98\x80", ""},
               {std::string(50, 'a'), std::string(42, 'A')},
               {w42 + "|more", w42 + "|"},
               {"a~b^c", "ABC"}};
  for (const auto& c : cases) EXPECT_EQ(titleClean(c.in), c.want) << c.in;
}

TEST(Titles, CellsMeasuresAndTiming) {
  for (auto [h, cell] : {std::pair{480, 3}, {1080, 4}, {2160, 9}, {4320, 12}}) EXPECT_EQ(titleCell(h), cell) << h;
  EXPECT_EQ(titleMeasure("", 4), 0);
  EXPECT_EQ(titleMeasure("I", 4), 12);
  EXPECT_EQ(titleMeasure("HI", 4), 28);
  EXPECT_EQ(titleMeasure("M&", 1), 11);  // both five cells wide (the ampersand by its longest row)
  EXPECT_EQ(titleShown("type", 20, 0.05), 0);
  EXPECT_EQ(titleShown("type", 20, 0.5), 7);
  EXPECT_EQ(titleShown("type", 5, 9), 5);
  EXPECT_EQ(titleShown("type", 5, -1), 0);
  EXPECT_EQ(titleShown("fade", 5, 0), 5);
  EXPECT_DOUBLE_EQ(titleProgress("fade", 0.6), 0.5);
  EXPECT_EQ(titleProgress("fade", 1.2), 1);
  EXPECT_EQ(titleProgress("rise", 0), 0);
  EXPECT_EQ(titleProgress("none", 0), 1);
  EXPECT_EQ(titleFont().size(), 46u);
}

TEST(Titles, StylesPositionsAndColours) {
  struct {
    const char* what;
    const char *anim, *pos, *color;
    double t;
    std::int64_t top;  // first lit row, -1 for nothing drawn
    RGB8 colour;
  } cases[] = {
      {"still, high, warm white", "", "", "", 0, 194, {255, 240, 214}},
      {"middle", "", "mid", "amber", 0, 486, {255, 176, 66}},
      {"low", "", "low", "violet", 0, 820, {205, 140, 255}},
      {"unknown position draws high", "", "top", "green", 0, 194, {120, 255, 150}},
      {"other letter case draws warm white", "", "", "Red", 0, 194, {255, 240, 214}},
      {"unknown anim draws still", "none", "", "blue", 0, 194, {120, 170, 255}},
      {"fade halfway", "fade", "", "", 0.6, 194, {127, 120, 107}},
      {"rise at 0 is invisible", "rise", "", "", 0, -1, {}},
      {"rise halfway is 67 rows low", "rise", "", "red", 0.45, 261, {127, 46, 40}},
      {"type at 0.05 s shows nothing", "type", "", "", 0.05, -1, {}},
  };
  for (const auto& c : cases) {
    Frame f = newFrame(1920, 1080);
    titleOverlay(f, "Boo!", c.anim, c.pos, c.color, c.t);
    EXPECT_EQ(firstLitRow(f), c.top) << c.what;
    if (c.top >= 0) EXPECT_EQ(brightest(f), c.colour) << c.what;
  }
}

TEST(Titles, ShadowAndOffFrameCells) {
  Frame f = newFrame(40, 480);  // cell 3: a title far wider than the frame
  titleOverlay(f, std::string(42, 'M'), "", "", "", 0);
  Frame tiny = newFrame(1, 1);
  titleOverlay(tiny, "HI", "", "", "", 0);
  // The shadow of the single "." at cell 4 lies 3 pixels right of and below the dot, at 0.55 opacity.
  Frame d = newFrame(64, 1080);
  std::fill(d.Pix.begin(), d.Pix.end(), std::uint8_t{100});
  titleOverlay(d, ".", "", "", "", 0);
  const std::int64_t left = (64 - 4) / 2, top = 194 + 6 * 4;
  auto at = [&](std::int64_t x, std::int64_t y) { return int(d.Pix[static_cast<std::size_t>(4 * (y * 64 + x) + 2)]); };
  EXPECT_EQ(at(left, top), 255);
  EXPECT_EQ(at(left + 4, top), 100);         // right of the dot, above the shadow
  EXPECT_NEAR(at(left + 4, top + 4), 45, 1);  // the shadow
  EXPECT_EQ(at(left + 3, top + 3), 255);     // the dot is painted after its shadow
}

TEST(Titles, HelloWorldAgainMatchesTheGolden) {
  Frame f = newFrame(1920, 1080);
  for (std::size_t i = 0; i < f.Pix.size(); i += 4) {  // a grey-blue ground shows the shadow
    f.Pix[i] = 90;
    f.Pix[i + 1] = 60;
    f.Pix[i + 2] = 40;
  }
  titleOverlay(f, "hello|world|again", "", "", "", 0);
  const StraightPicture pic = framePicture(f);
  const std::filesystem::path golden =
      std::filesystem::path(LW_SOURCE_DIR) / "src/show/timeline/testdata/title_hello_world_again.png";
  if (std::getenv("LW_UPDATE_GOLDEN")) {
    auto png = encodePNG(pic);
    ASSERT_TRUE(png);
    std::filesystem::create_directories(golden.parent_path());
    testing::writeFile(golden, *png);
    GTEST_SKIP() << "wrote " << golden;
  }
  auto want = decodePicture(testing::readFile(golden));
  ASSERT_TRUE(want) << golden << " (LW_UPDATE_GOLDEN=1 writes it)";
  EXPECT_EQ(want->width, 1920);
  EXPECT_EQ(want->height, 1080);
  EXPECT_TRUE(want->px == pic.px);
}

}  // namespace
}  // namespace lw
