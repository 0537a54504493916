#include "calibration/dots/dot_images.h"

#include <gtest/gtest.h>

#include "calibration/dots/calib_io.h"
#include "calibration/dots/fake_gray.h"

namespace lw {
namespace {

gray32 flat(int w, int h, float v) { return gray32{std::vector<float>(std::size_t(w) * std::size_t(h), v), w, h}; }

TEST(DotImages, DiffImgSmoothsThePositiveDifference) {
  gray32 dark = flat(5, 5, 10), lit = flat(5, 5, 10);
  lit.px[12] = 26;  // +16 at the centre
  lit.px[0] = 0;    // darker than the reference: no light
  const gray32 d = diffImg(dark, lit);
  ASSERT_EQ(d.w, 5);
  const float want[5][5] = {{0, 0, 0, 0, 0}, {0, 1, 2, 1, 0}, {0, 2, 4, 2, 0}, {0, 1, 2, 1, 0}, {0, 0, 0, 0, 0}};
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(d.px[std::size_t(y * 5 + x)], want[y][x]) << x << "," << y;
  }
  const struct {
    const char* what;
    gray32 a, b;
  } refused[] = {
      {"sizes differ", flat(5, 5, 0), flat(5, 4, 0)},
      {"empty", gray32{}, gray32{}},
      {"wider than 8192", flat(8193, 1, 0), flat(8193, 1, 0)},
      {"short of samples", gray32{{1, 2}, 2, 2}, gray32{{1, 2}, 2, 2}},
  };
  for (const auto& c : refused) EXPECT_EQ(diffImg(c.a, c.b).w, 0) << c.what;
}

TEST(DotImages, PoseFingerprintBlockMeans) {
  gray32 g = flat(32, 16, 0);
  // Block (0, 0) covers rows 0 and columns 0..1: 10 and 11 average 10.5, rounded up.
  g.px[0] = 10;
  g.px[1] = 11;
  g.px[std::size_t(15 * 32 + 31)] = 600;  // the last block, clamped
  g.px[std::size_t(2 * 32 + 4)] = 0.49f;  // block (2, 2): rounds down
  const auto fp = poseFingerprint(g);
  ASSERT_TRUE(fp);
  EXPECT_EQ((*fp)[0], 11);
  EXPECT_EQ((*fp)[255], 255);
  EXPECT_EQ((*fp)[16 * 2 + 2], 0);
  EXPECT_EQ((*fp)[1], 0);
  EXPECT_FALSE(poseFingerprint(gray32{}));
  EXPECT_FALSE(poseFingerprint(gray32{{}, 4, 4}));
}

// The synthetic camera draws the sample's wide dot over its whole frame: 170 lit against 20 dark.
TEST(DotImages, PoseSampleOfTheSyntheticCamera) {
  setFakeCameraMode(true);
  calibIO io = winCalibIO();
  const auto fp = poseSample(io);
  setFakeCameraMode(false);
  ASSERT_TRUE(fp && *fp);
  EXPECT_EQ((**fp)[16 * 8 + 7], 150);
  EXPECT_EQ((**fp)[255], 141);  // 69 of its 30 x 40 pixels lie on the difference's zero border
  std::lock_guard lk(showOutput().presMu);
  const PatternValue v = patternState().valueLocked();
  EXPECT_TRUE(v.on && v.pts.empty());  // left on black
  patternState().clearLocked();
}

TEST(DotImages, CalibrationDotsFollowThePatternGainUnderTheAnnouncedToken) {
  calibIO io = winCalibIO();
  PatternToken t;
  t.RunID = 8;
  t.Kind = "dot";
  io.showToken(t);
  setPatternGain(40);
  io.DotsTint({{0.25, 0.5}}, 0.02, PatternTint{0, 255, 0});
  setPatternGain(100);
  PatternValue v;
  {
    std::lock_guard lk(showOutput().presMu);
    v = patternState().valueLocked();
  }
  EXPECT_EQ(v.tok, t);
  EXPECT_EQ(v.gain, 40);
  EXPECT_EQ(v.tint, (PatternTint{0, 255, 0}));
  io.Dots({{0.25, 0.5}}, 0.02);  // the token was used up
  {
    std::lock_guard lk(showOutput().presMu);
    v = patternState().valueLocked();
    patternState().clearLocked();
  }
  EXPECT_EQ(v.tok, PatternToken{});
  EXPECT_EQ(v.gain, 100);
}

}  // namespace
}  // namespace lw
