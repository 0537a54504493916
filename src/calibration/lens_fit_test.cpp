#include "calibration/lens_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calibration/vc/vc_named_rigs.h"
#include "calibration/vc/vc_sim_rig.h"
#include "mapping/lens_model.h"

namespace lw {
namespace {

const Homography kH{{0.95, 0.04, 0.02, -0.03, 1.02, 0.01, 0.02, -0.01, 1}};

// n raw camera points over the whole frame whose corrected positions under (k1, k2, aspect) map onto the
// targets through kH exactly.
void synthetic(int n, double k1, double k2, double aspect, std::vector<Pt>& cam, std::vector<Pt>& tgt) {
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    const Pt u{0.04 + 0.92 * (i % side) / (side - 1), 0.04 + 0.92 * (i / side) / (side - 1)};
    cam.push_back(distortPtA(k1, k2, aspect, u));
    tgt.push_back(kH.apply(u.x, u.y));
  }
}

TEST(LensFit, RecoversSyntheticK1AndStaysInTheBox) {
  std::vector<Pt> cam, tgt;
  synthetic(25, 0.1, 0, 1.778, cam, tgt);
  const LensDecision d = k1k2CVA(cam, tgt, 1.778);
  ASSERT_TRUE(d.ok);
  EXPECT_NEAR(d.k1, 0.1, 0.005);
  EXPECT_LT(d.lensCV, 0.1 * d.plainCV);

  cam.clear();
  tgt.clear();
  synthetic(30, -1.2, 0, 1, cam, tgt);
  const LensFit f = fitK1K2A(cam, tgt, true, 1);
  ASSERT_TRUE(f.ok);
  EXPECT_GE(f.k1, -kLensBox);
  EXPECT_GE(f.k2, -kLensBox);
  EXPECT_LE(f.k2, kLensBox);
}

TEST(LensFit, PointCountRules) {
  std::vector<Pt> cam, tgt;
  synthetic(16, 0.1, 0.05, 1.5, cam, tgt);
  auto take = [&](int n) {
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) pairs.push_back(Pair{{cam[i].x, cam[i].y}, {tgt[i].x, tgt[i].y}});
    return pairs;
  };
  EXPECT_FALSE(k1k2MeasuredA(take(9), 1.5).ok);
  // 15 points fit k1 alone; 16 fit both.
  std::vector<Pt> c15(cam.begin(), cam.begin() + 15), t15(tgt.begin(), tgt.begin() + 15);
  EXPECT_EQ(fitK1K2A(c15, t15, false, 1.5).k2, 0);
  const LensDecision d16 = k1k2CVA(cam, tgt, 1.5);
  ASSERT_TRUE(d16.ok);
  EXPECT_NE(d16.k2, 0);
  const LensDecision d15 = k1k2CVA(c15, t15, 1.5);
  EXPECT_EQ(d15.k2, 0);
  // 10 pairs are enough to decide (each fold trains on 8).
  std::vector<Pt> c10, t10;
  synthetic(10, 0.2, 0, 1, c10, t10);
  EXPECT_TRUE(k1k2CVA(c10, t10, 1).ok);
  // Too few points, or lists of different lengths.
  std::vector<Pt> c7(cam.begin(), cam.begin() + 7), t7(tgt.begin(), tgt.begin() + 7);
  EXPECT_FALSE(fitK1K2A(c7, t7, false, 1).ok);
  std::vector<Pt> c12(cam.begin(), cam.begin() + 12), t11(tgt.begin(), tgt.begin() + 11);
  EXPECT_FALSE(fitK1K2A(c12, t11, false, 1).ok);
  // Points on a plain homography: no bend is measured.
  std::vector<Pt> pc, pt;
  synthetic(30, 0, 0, 1, pc, pt);
  EXPECT_FALSE(k1k2CVA(pc, pt, 1).ok);
}

TEST(LensFit, ResidualsFailAsAWholeWhileRMSSkips) {
  std::vector<Pt> cam, tgt;
  synthetic(12, 0, 0, 1, cam, tgt);
  // A homography whose divisor vanishes at one point: that point maps to infinity.
  const Homography h{{1, 0, 0, 0, 1, 0, 1, 0, 0}};
  std::vector<Pt> c = {{0, 0.3}, {0.5, 0.5}}, t = {{0, 0}, {1, 1}};
  EXPECT_TRUE(std::isfinite(holdoutRMSA(c, t, 0, 0, 1, h)));
  EXPECT_TRUE(std::isinf(holdoutRMSA({{0, 0.3}}, {{0, 0}}, 0, 0, 1, h)));
  EXPECT_TRUE(lensResid(cam, tgt, 1, 0, 0).ok);
  // The polish keeps the terms it has reached when a Jacobian evaluation fails midway.
  int calls = 0;
  const LensLM lm = lensLMPolishFn(
      [&](double k1, double) -> std::pair<std::vector<double>, bool> {
        ++calls;
        if (calls > 3) return {{}, false};
        return {{k1 - 0.2, 0.0}, true};
      },
      false, 0, 0);
  EXPECT_TRUE(lm.ok);
  EXPECT_NEAR(lm.k1, 0.2, 1e-3);
}

TEST(LensFit, FlatWallRigLensIsAcceptedAndHoldoutDrops) {
  vcSimRig rig(vcFlatWallConfig());
  const vcSimTruth& t = rig.Truth();
  std::mt19937_64 rnd(7);
  std::normal_distribution<double> noise(0, 0.2);
  std::vector<Pair> pairs;
  const double pw = static_cast<double>(rig.ProjSize().W), ph = static_cast<double>(rig.ProjSize().H);
  for (std::int64_t gy = 1; gy < 10; ++gy) {
    for (std::int64_t gx = 1; gx < 12; ++gx) {
      const std::int64_t x = gx * t.W / 12, y = gy * t.H / 10, k = y * t.W + x;
      if (!std::isfinite(t.U[static_cast<std::size_t>(k)])) continue;
      const double cx = (static_cast<double>(x) + 0.5 + noise(rnd)) / static_cast<double>(t.W);
      const double cy = (static_cast<double>(y) + 0.5 + noise(rnd)) / static_cast<double>(t.H);
      pairs.push_back(Pair{{cx, cy}, {t.U[static_cast<std::size_t>(k)] / pw, t.V[static_cast<std::size_t>(k)] / ph}});
    }
  }
  ASSERT_GE(pairs.size(), 40u);
  const double aspect = static_cast<double>(t.W) / static_cast<double>(t.H);
  const LensDecision d = k1k2MeasuredA(pairs, aspect);
  ASSERT_TRUE(d.ok);
  EXPECT_LT(d.lensCV, 0.9 * d.plainCV);
}

}  // namespace
}  // namespace lw
