#include "calibration/vc/vc_lut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calibration/vc/vc_num.h"

namespace lw {
namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A decode in which every camera pixel is valid with confidence 1 at an affine projector position.
vcDecodeResult affineDecode(std::int64_t W, std::int64_t H) {
  vcDecodeResult d;
  d.W = W;
  d.H = H;
  const std::size_t n = uz(W * H);
  d.U.resize(n);
  d.V.resize(n);
  d.Conf.assign(n, 1.0f);
  d.Flags.assign(n, vcFlagLit | vcFlagValid);
  d.Albedo.assign(3 * n, 0.0f);
  d.Ld.assign(n, 0.0f);
  d.Lg.assign(n, 0.0f);
  for (std::int64_t y = 0; y < H; ++y) {
    for (std::int64_t x = 0; x < W; ++x) {
      d.U[uz(y * W + x)] = static_cast<float>(2 + 1.2 * static_cast<double>(x) + 0.1 * static_cast<double>(y));
      d.V[uz(y * W + x)] = static_cast<float>(3 + 0.05 * static_cast<double>(x) + 1.1 * static_cast<double>(y));
      for (int c = 0; c < 3; ++c) d.Albedo[uz(3 * (y * W + x) + c)] = static_cast<float>(x + 100 * c);
    }
  }
  return d;
}

TEST(VcLUTs, TablesInvertEachOtherAndMeasureCoverage) {
  const std::int64_t W = 40, H = 30, PW = 60, PH = 40;
  const vcDecodeResult d = affineDecode(W, H);
  const vcLUTs l = vcBuildLUTs(d, PW, PH, 0, 0, 0);
  ASSERT_EQ(l.Proj2Cam->C, 4);
  // Every projector pixel centre inside the mapped camera picture, by inverting the affine map.
  const double a = 1.2, b = 0.1, c = 0.05, e = 1.1, det = a * e - b * c;
  std::int64_t inside = 0;
  double worst = 0;
  for (std::int64_t v = 0; v < PH; ++v) {
    for (std::int64_t u = 0; u < PW; ++u) {
      const double du = static_cast<double>(u) - 2, dv = static_cast<double>(v) - 3;
      const double x = (e * du - b * dv) / det, y = (a * dv - c * du) / det;
      if (x < 0 || y < 0 || x > W - 1 || y > H - 1) continue;
      ++inside;
      const float* p = &l.Proj2Cam->Data[uz(4 * (v * PW + u))];
      ASSERT_GT(p[2], 0) << u << "," << v;
      worst = std::max(worst, std::hypot(p[0] - x, p[1] - y));
    }
  }
  EXPECT_LT(worst, 0.3);
  EXPECT_NEAR(l.Covered, static_cast<double>(inside) / (PW * PH), 0.01);
  EXPECT_EQ(l.Filled, 0);
  // The colour sampled at the camera position: channel 0 of the albedo is x.
  const std::int64_t j = 10 * PW + 20;
  EXPECT_NEAR(l.ProjImage->Data[uz(3 * j)], l.Proj2Cam->Data[uz(4 * j)], 1e-3);
  EXPECT_NEAR(l.ProjImage->Data[uz(3 * j + 2)], l.Proj2Cam->Data[uz(4 * j)] + 200, 1e-3);
}

TEST(VcLUTs, UnusablePixelsAndHits) {
  vcDecodeResult d = affineDecode(3, 3);
  d.Conf[0] = 0.04f;   // below the minimum confidence
  d.V[1] = kNaN;       // a position missing on one axis
  d.Flags[2] = vcFlagLit;  // not valid
  // Pixel 8 looks outside the projector.
  d.U[8] = -50;
  const vcLUTs l = vcBuildLUTs(d, 60, 40, 0, 0, 0);
  for (std::size_t k : {0u, 1u, 2u}) {
    EXPECT_TRUE(std::isnan(l.Cam2Proj->Data[3 * k])) << k;
    EXPECT_TRUE(std::isnan(l.Cam2Proj->Data[3 * k + 1])) << k;
    EXPECT_EQ(l.Cam2Proj->Data[3 * k + 2], 0) << k;
  }
  double hits = 0;
  for (std::int64_t j = 0; j < 60 * 40; ++j) hits += l.Proj2Cam->Data[uz(4 * j + 3)];
  EXPECT_EQ(hits, 5);  // pixels 3..7; pixel 8 is usable but outside the projector
  // Pixel 3 is usable but its cells have too few usable corners on one side; it still has a hit.
  const std::int64_t j3 = vcRoundInt(d.V[3]) * 60 + vcRoundInt(d.U[3]);
  EXPECT_EQ(l.Proj2Cam->Data[uz(4 * j3 + 3)], 1);
}

TEST(VcLUTs, TriangleEdgeLimit) {
  for (const auto& [u10, want] : {std::pair<float, bool>{8.0f, true}, {8.01f, false}}) {
    vcDecodeResult d = affineDecode(2, 2);
    d.U = {0, u10, 4, kNaN};
    d.V = {0, 0, 4, kNaN};
    d.Flags[3] = 0;
    const vcLUTs l = vcBuildLUTs(d, 20, 20, 1, 0, 0);
    // Projector pixel (4, 2) lies inside the triangle.
    EXPECT_EQ(l.Proj2Cam->Data[uz(4 * (2 * 20 + 4) + 2)] > 0, want) << u10;
  }
}

vcGrid rowGrid(std::int64_t W, const std::vector<std::int64_t>& measured, std::vector<bool>& mask) {
  vcGrid g = vcNewGrid(W, 1, 4, 4);
  mask.assign(uz(W), false);
  for (std::int64_t x : measured) {
    mask[uz(x)] = true;
    g.Data[uz(4 * x)] = static_cast<float>(x);
    g.Data[uz(4 * x + 1)] = 5;
    g.Data[uz(4 * x + 2)] = 0.8f;
  }
  return g;
}

TEST(VcLUTs, HoleFilling) {
  std::vector<bool> mask;
  {
    vcGrid g = rowGrid(12, {0, 4, 9}, mask);  // a gap of 3 and a gap of 4; 10 and 11 reach the border
    EXPECT_EQ(vcFillHoles(g, mask, 3), 3);
    for (std::int64_t x : {1, 2, 3}) {
      EXPECT_TRUE(mask[uz(x)]);
      EXPECT_FLOAT_EQ(g.Data[uz(4 * x)], static_cast<float>(x));
      EXPECT_FLOAT_EQ(g.Data[uz(4 * x + 2)], 0.4f);
    }
    for (std::int64_t x : {5, 6, 7, 8, 10, 11}) EXPECT_FALSE(mask[uz(x)]) << x;
  }
  {
    // Ends whose camera positions are more than 4 (i + j) apart stay unfilled.
    vcGrid g = rowGrid(5, {0, 2}, mask);
    g.Data[uz(4 * 2)] = 9;
    EXPECT_EQ(vcFillHoles(g, mask, 3), 0);
  }
  {
    // A cell reachable along both directions takes the mean of both and half their mean weight.
    vcGrid g = vcNewGrid(3, 3, 4, 4);
    mask.assign(9, true);
    mask[4] = false;
    for (int k = 0; k < 9; ++k) {
      g.Data[uz(4 * k)] = static_cast<float>(k % 3);
      g.Data[uz(4 * k + 1)] = static_cast<float>(k / 3);
      g.Data[uz(4 * k + 2)] = k == 3 ? 0.2f : 0.6f;
      g.Data[uz(4 * k + 3)] = 7;
    }
    g.Data[uz(4 * 1)] = 1.5f;  // the upper end of the vertical run is off by half a pixel
    EXPECT_EQ(vcFillHoles(g, mask, 3), 1);
    EXPECT_FLOAT_EQ(g.Data[16], (1 + (1.5f + 1) / 2) / 2);
    EXPECT_FLOAT_EQ(g.Data[17], 1);
    EXPECT_FLOAT_EQ(g.Data[18], (0.2f + 0.6f) / 2 / 2);
    EXPECT_EQ(g.Data[19], 7);
  }
}

TEST(VcLUTs, ResampleAndGlobalGrid) {
  vcGrid p2c = vcNewGrid(2, 1, 4, 4);
  p2c.Data = {-1, 0, 1, 0, 0.5f, 0.25f, 1, 0};
  const std::vector<bool> mask = {true, true};
  const std::vector<float> albedo = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30};  // 2 x 2 camera
  const vcGrid img = vcResampleToProj(p2c, mask, albedo, 2, 2);
  EXPECT_EQ(img.Data[0], 0);  // outside the camera picture
  EXPECT_FLOAT_EQ(img.Data[3], 0.75f * 5 + 0.25f * 25);
  vcDecodeResult d = affineDecode(2, 1);
  d.Ld = {1, 2};
  d.Lg = {3, 4};
  const vcGrid g = vcGlobalGrid(d);
  EXPECT_EQ(g.C, 2);
  EXPECT_EQ(g.Data, (std::vector<float>{1, 3, 2, 4}));
}

}  // namespace
}  // namespace lw
