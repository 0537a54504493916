#include "calibration/vc/vc_crf.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calibration/vc/vc_sim_rig.h"
#include "testing/vc_stage_run.h"

namespace lw {
namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }


// A scene of 8 x 8 flat blocks whose radiances span eight stops, seen through the simulated camera's response.
vcImage bracketPicture(double exposureLog2) {
  const std::int64_t W = 160, H = 160;
  vcImage im = vcNewImage(W, H);
  im.ExposureLog2 = exposureLog2;
  for (std::int64_t y = 0; y < H; ++y) {
    for (std::int64_t x = 0; x < W; ++x) {
      const std::int64_t b = (y / 8) * 20 + x / 8;
      const double E = std::exp2(-8 + 8 * static_cast<double>(b) / 399);
      const double s = std::clamp(E * std::exp2(exposureLog2), 0.0, 1.0);
      for (int c = 0; c < 3; ++c) im.Pix[uz(3 * (y * W + x) + c)] = static_cast<float>(std::round(255 * vcSimTrueCRF(s)));
    }
  }
  return im;
}

TEST(VcCRF, RecoversAKnownCurveFromSevenBrackets) {
  std::vector<vcCRFBracket> br;
  for (int e = -3; e <= 3; ++e) br.push_back({static_cast<double>(e), bracketPicture(e)});
  auto crf = vcRecoverCRFDebevec(br, 150, 50);
  ASSERT_TRUE(crf) << crf.error().message();
  EXPECT_EQ(crf->Method, "debevec");
  EXPECT_FALSE(crf->Assumed);
  EXPECT_EQ(crf->Lambda, 50);
  EXPECT_GE(crf->Samples, 20);
  for (int c = 0; c < 3; ++c) {
    const auto& L = crf->Lin[uz(c)];
    EXPECT_EQ(L[255], 1.0f);
    for (int z = 1; z < 256; ++z) ASSERT_GE(L[uz(z)], L[uz(z - 1)]) << c << " " << z;
    double worst = 0;
    for (int z = 20; z <= 250; ++z) {
      const double want = testing::simSensorForCode(z);
      worst = std::max(worst, std::abs(L[uz(z)] / want - 1));
    }
    EXPECT_LT(worst, 0.02) << "channel " << c;
  }
}

TEST(VcCRF, RecoveryRefusals) {
  std::vector<vcCRFBracket> two = {{0, bracketPicture(0)}, {1, bracketPicture(1)}};
  auto r = vcRecoverCRFDebevec(two, 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "vc: CRF needs at least 3 exposures");
  // No flat neighbourhood anywhere: a checkerboard of single pixels.
  std::vector<vcCRFBracket> busy;
  for (int e = 0; e < 3; ++e) {
    vcImage im = vcNewImage(20, 20);
    for (std::int64_t i = 0; i < 400; ++i) {
      for (int c = 0; c < 3; ++c) im.Pix[uz(3 * i + c)] = ((i + i / 20) % 2) ? 250.0f : 5.0f;
    }
    busy.push_back({static_cast<double>(e), im});
  }
  r = vcRecoverCRFDebevec(busy, 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "vc: CRF found only 0 usable sample pixels");
  auto s = vcSolveDebevec({}, {0, 1}, 50);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "vc: CRF needs samples and at least 2 exposures");
}

TEST(VcCRF, ClusteredLuminanceFallsBackToRankPicking) {
  // Nearly uniform scene: every candidate in one luminance bin but one.
  std::vector<vcCRFBracket> br;
  vcImage im = vcNewImage(64, 64);
  for (float& v : im.Pix) v = 120;
  for (int c = 0; c < 3; ++c) im.Pix[uz(3 * (30 * 64 + 30) + c)] = 121;
  for (int e = 0; e < 3; ++e) br.push_back({static_cast<double>(e), im});
  const auto picked = vcCRFPickSamples(br, 150);
  EXPECT_EQ(picked.size(), 150u);
}

TEST(VcCRF, FallbackCurveAndLookups) {
  const vcCRF s = vcCRFAssumeSRGB();
  EXPECT_EQ(s.Method, "srgb-assumed");
  EXPECT_TRUE(s.Assumed);
  EXPECT_EQ(s.Lin[1][10], static_cast<float>(10 / 255.0 / 12.92));
  EXPECT_EQ(s.Lin[2][255], 1.0f);
  EXPECT_EQ(s.Lin[0][0], 0.0f);
  EXPECT_EQ(s.Linear(0, 254.5f), 0.5f * s.Lin[0][254] + 0.5f * s.Lin[0][255]);
  EXPECT_EQ(s.Linear(0, 300), 1.0f);
  EXPECT_EQ(s.Linear(0, -3), 0.0f);
  EXPECT_EQ(s.Linear(0, std::nanf("")), 0.0f);
  EXPECT_EQ(vcCRFHat(0), 0);
  EXPECT_EQ(vcCRFHat(127), 127);
  EXPECT_EQ(vcCRFHat(128), 127);
  EXPECT_EQ(vcCRFHat(255), 0);

  vcImage src = vcNewImage(4, 2);
  src.Pix.assign(24, 255.0f);
  src.ExposureLog2 = -5;
  src.Seq = 9;
  vcImage dst = vcNewImage(4, 2);
  const float* before = dst.Pix.data();
  s.LinearizeInto(dst, src);
  EXPECT_EQ(dst.Pix.data(), before);
  EXPECT_TRUE(dst.Linear);
  EXPECT_EQ(dst.Seq, 9);
  EXPECT_EQ(dst.Pix[5], 1.0f);
  vcImage other = vcNewImage(3, 3);
  s.LinearizeInto(other, src);
  EXPECT_EQ(other.W, 4);
  EXPECT_EQ(other.Pix.size(), 24u);
}

TEST(VcCRF, IsotonicFit) {
  const struct {
    std::vector<double> in, want;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}},
      {{3, 2, 1}, {2, 2, 2}},
      {{1, 3, 2, 4}, {1, 2.5, 2.5, 4}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<double> v = c.in;
    vcIsotonic(v);
    EXPECT_EQ(v, c.want);
  }
}

}  // namespace
}  // namespace lw
