#include "camera/camera_quality.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

camScores scored(double sharp, double noise, double warp, double black = 0, double white = 0) {
  camScores s;
  s.Sharp = sharp;
  s.Noise = noise;
  s.Warp = warp;
  s.BlackClip = black;
  s.WhiteClip = white;
  return s;
}

TEST(CamQuality, VerdictWarpFirstThenQualityWithTiesToTheFirst) {
  const struct {
    const char* what;
    camScores a, b;
    int winner;
    const char* why;
  } cases[] = {
      {"warps 3.0/4.4 differ by 1.4: quality", scored(40, 1, 3.0), scored(60, 1, 4.4), 1, "sharper, cleaner picture"},
      {"warps 3.0/4.6: straighter", scored(40, 1, 3.0), scored(60, 1, 4.6), 0, "straighter lines (less lens warping)"},
      {"warps 4.6/3.0: straighter second", scored(60, 1, 4.6), scored(40, 1, 3.0), 1,
       "straighter lines (less lens warping)"},
      {"an unmeasured warp never wins on warp", scored(40, 1, -1), scored(60, 1, 9), 1, "sharper, cleaner picture"},
      {"equal quality stays with the first", scored(50, 2, 0), scored(46, 0, 0), 0, "sharper, cleaner picture"},
      {"unmeasured noise adds 2", scored(50, -1, 0), scored(51, 0, 0), 0, "sharper, cleaner picture"},
      {"clipping costs 30 per share", scored(60, 0, 0, 0.2, 0.2), scored(49, 0, 0), 1, "sharper, cleaner picture"},
  };
  for (const auto& c : cases) {
    auto [w, why] = camVerdict(c.a, c.b);
    EXPECT_EQ(w, c.winner) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

TEST(CamQuality, MetricEdgeCases) {
  const GrayBytes grey(100 * 80, 128);
  EXPECT_EQ(sharpScore(grey, 100, 80), 0);
  EXPECT_EQ(sharpScore(grey, 3, 80), 0);
  EXPECT_EQ(sharpScore(GrayBytes(10), 100, 80), 0);
  // A checkerboard of 0/255 has a Laplacian variance far above 10^3.5: full marks.
  GrayBytes checker(64 * 64);
  for (int i = 0; i < 64 * 64; ++i) checker[std::size_t(i)] = ((i % 64 + i / 64) % 2) ? 255 : 0;
  EXPECT_EQ(sharpScore(checker, 64, 64), 100);

  // Noise: one frame gives 0 ("low"); a frame without 64 flat spots is not measured.
  EXPECT_EQ(noiseLevel({grey}, 100, 80), 0);
  EXPECT_EQ(noiseLabel(noiseLevel({grey}, 100, 80)), "low");
  EXPECT_EQ(noiseLevel({checker, checker}, 64, 64), -1);
  EXPECT_EQ(noiseLabel(-1), "not measured (no flat area in view)");
  // Two frames 4 levels apart everywhere: every flat spot has a deviation of 2.
  EXPECT_EQ(noiseLevel({grey, GrayBytes(100 * 80, 132)}, 100, 80), 2);

  // Exposure: shares of crushed and blown pixels, and the 1 %..99 % spread.
  GrayBytes half(1000, 0);
  std::fill(half.begin() + 500, half.end(), 255);
  const ExposureFacts e = exposureFacts(half);
  EXPECT_DOUBLE_EQ(e.crushed, 0.5);
  EXPECT_DOUBLE_EQ(e.blown, 0.5);
  EXPECT_EQ(e.spread, 255);
  EXPECT_EQ(exposureFacts({}).spread, 0);
  EXPECT_EQ(exposureLabel(0.3, 0, 100), "too dark (big crushed areas)");
  EXPECT_EQ(exposureLabel(0.1, 0.3, 100), "blown out (big white areas)");
  EXPECT_EQ(exposureLabel(0.1, 0.1, 59), "flat (little contrast)");
  EXPECT_EQ(exposureLabel(0.06, 0, 100), "dark corners");
  EXPECT_EQ(exposureLabel(0, 0.06, 100), "hot spots");
  EXPECT_EQ(exposureLabel(0.05, 0.05, 60), "even");

  // Warp: a 640 x 480 white area with straight edges bows 0; a bowed one bows; narrow frames are not read.
  auto lit = [](int bow) {
    GrayBytes f(640 * 480, 40);
    for (int x = 100; x < 540; ++x) {
      const int d = bow * (x - 100) * (540 - x) / (220 * 220);
      for (int y = 200 + d; y < 260 - d; ++y) f[std::size_t(y) * 640 + x] = 230;
    }
    return f;
  };
  EXPECT_EQ(warpMeasure(lit(0), 640, 480), 0);
  EXPECT_EQ(warpLabel(warpMeasure(lit(0), 640, 480)), "very low (edges stay straight)");
  EXPECT_GT(warpMeasure(lit(8), 640, 480), 4);
  EXPECT_EQ(warpMeasure(GrayBytes(63 * 480, 230), 63, 480), -1);
  EXPECT_EQ(warpLabel(-1), "not measured (no projected frame in view)");
  EXPECT_EQ(warpMeasure(GrayBytes(640 * 480, 40), 640, 480), -1);  // nothing lit
  for (auto [w, label] : {std::pair{5.0, "low"}, {10.0, "noticeable (straight lines bow)"},
                          {10.5, "strong (straight lines bow a lot)"}}) {
    EXPECT_EQ(warpLabel(w), label);
  }
  EXPECT_EQ(noiseLabel(1.49), "low");
  EXPECT_EQ(noiseLabel(2.99), "medium");
  EXPECT_EQ(noiseLabel(3), "high");
}

}  // namespace
}  // namespace lw
