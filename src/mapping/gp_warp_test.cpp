#include "mapping/gp_warp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <thread>

#include "mapping/gp_warp_cache.h"
#include "mapping/local_fit.h"

namespace lw {
namespace {

const Homography kH{{0.9, 0.05, 0.03, -0.02, 0.95, 0.04, 0.01, 0.02, 1}};

// n pairs on a jittered grid over the camera frame, projector points from kH plus an optional smooth
// residual of amp projector pixels (1920 x 1080).
std::vector<Pair> warpedPairs(int n, double amp) {
  std::vector<Pair> out;
  const int side = static_cast<int>(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    const double x = 0.05 + 0.9 * ((i % side) + 0.3 * std::sin(i * 1.7)) / side;
    const double y = 0.05 + 0.9 * ((i / side) + 0.3 * std::cos(i * 2.3)) / side;
    const Pt p = kH.apply(x, y);
    const double rx = amp / 1920 * std::sin(2.1 * x + 0.4) * std::cos(1.7 * y);
    const double ry = amp / 1080 * std::cos(1.9 * x) * std::sin(2.3 * y + 0.2);
    out.push_back(Pair{{x, y}, {p.x + rx, p.y + ry}});
  }
  return out;
}

void split(const std::vector<Pair>& pairs, std::vector<Pt>& cam, std::vector<Pt>& proj) {
  for (const Pair& p : pairs) {
    cam.push_back({p.c[0], p.c[1]});
    proj.push_back({p.p[0], p.p[1]});
  }
}

std::shared_ptr<const gpWarp> fitted(int n, double amp, int maxKnots = 200) {
  std::vector<Pt> cam, proj;
  split(warpedPairs(n, amp), cam, proj);
  return fitGPWarp(cam, proj, maxKnots, 0.15, 1e-4);
}

TEST(GpWarp, FitKnotRules) {
  struct Case {
    int pairs, maxKnots;
    std::int64_t knots;  // -1: no warp
  };
  for (Case c : {Case{11, 200, -1}, Case{12, 12, 12}, Case{200, 11, -1}, Case{400, 200, 200}, Case{399, 200, 399},
                 Case{250, 200, 250}, Case{599, 200, 300}}) {
    const auto w = fitted(c.pairs, 3, c.maxKnots);
    if (c.knots < 0) {
      EXPECT_FALSE(w) << c.pairs << " " << c.maxKnots;
      continue;
    }
    ASSERT_TRUE(w) << c.pairs;
    EXPECT_EQ(static_cast<std::int64_t>(w->knots.size()), c.knots) << c.pairs;
  }
  // Every second pair is a knot for 400 pairs.
  std::vector<Pt> cam, proj;
  split(warpedPairs(400, 3), cam, proj);
  const auto w = fitGPWarp(cam, proj, 200, 0.15, 1e-4);
  EXPECT_EQ(w->knots[3].x, cam[6].x);
  cam.pop_back();
  EXPECT_FALSE(fitGPWarp(cam, proj, 200, 0.15, 1e-4));
  // A pair that is not finite refuses the fit, and so the warp is never adopted.
  std::vector<Pair> bad = warpedPairs(200, 3);
  bad[17].p[0] = NAN;
  std::vector<Pt> bc, bp;
  split(bad, bc, bp);
  EXPECT_FALSE(fitGPWarp(bc, bp, 200, 0.15, 1e-4));
  EXPECT_FALSE(gpComputeFit(1, bad, 1920, 1080, 0.15).adopted);
}

TEST(GpWarp, PairsOnAHomographyAndInverse) {
  const auto w = fitted(60, 0);
  ASSERT_TRUE(w);
  for (Pt p : {Pt{0.2, 0.25}, Pt{0.5, 0.5}, Pt{0.8, 0.7}}) {
    const PtOk f = w->apply(p.x, p.y);
    const Pt h = kH.apply(p.x, p.y);
    EXPECT_NEAR(f.x, h.x, 1e-9);
    EXPECT_NEAR(f.y, h.y, 1e-9);
    const PtOk b = w->inv(f.x, f.y);
    ASSERT_TRUE(b.ok);
    EXPECT_NEAR(b.x, p.x, 1e-9);
    EXPECT_NEAR(b.y, p.y, 1e-9);
  }
  const auto bent = fitted(200, 3);
  const PtOk f = bent->apply(0.4, 0.6);
  const PtOk b = bent->inv(f.x, f.y);
  ASSERT_TRUE(b.ok);
  EXPECT_NEAR(b.x, 0.4, 1e-8);
  EXPECT_NEAR(b.y, 0.6, 1e-8);
  // A target whose homography preimage lies on the line at infinity.
  gpWarp line;
  line.h = Homography{{1, 0, 0, 0, 1, 0, 1, 0, 0}};
  EXPECT_FALSE(line.inv(0, 0.3).ok);
}

TEST(GpWarp, HoldoutCountsAndUnits) {
  EXPECT_EQ(gpHoldoutEval(warpedPairs(14, 3), 1920, 1080, 0.15).n, 0);
  const gpHoldout h = gpHoldoutEval(warpedPairs(15, 3), 1920, 1080, 0.15);
  EXPECT_EQ(h.n, 3);
  EXPECT_GE(h.max, h.rms);
  // Errors are projector pixels: the same normalised error on a wider projector counts more.
  const gpHoldout wide = gpHoldoutEval(warpedPairs(60, 30), 3840, 1080, 0.15);
  const gpHoldout narrow = gpHoldoutEval(warpedPairs(60, 30), 1920, 1080, 0.15);
  EXPECT_GT(wide.rms, narrow.rms);
}

TEST(LocalFit, HoldoutEval) {
  // Too few pairs: nothing is evaluated.
  const localHoldout few = localHoldoutEval(warpedPairs(15, 0), 1920, 1080, 0.15);
  EXPECT_EQ(few.n, 7);
  const localHoldout none = localHoldoutEval(warpedPairs(14, 0), 1920, 1080, 0.15);
  EXPECT_EQ(none.n + none.seams, 0);
  const localHoldout flat = localHoldoutEval(warpedPairs(100, 0), 1920, 1080, 0.15);
  EXPECT_EQ(flat.n, 50);
  EXPECT_LT(flat.rms, 1e-6);
  // Two planes meeting in a fold: probes near the fold sit on a seam.
  std::vector<Pair> fold = warpedPairs(200, 0);
  for (Pair& p : fold) {
    if (p.c[0] > 0.5) p.p[1] += 0.6 * (p.c[0] - 0.5);
  }
  const localHoldout seamy = localHoldoutEval(fold, 1920, 1080, 0.15);
  EXPECT_GT(seamy.seams, 0);
}

class GpCache : public ::testing::Test {
 protected:
  void SetUp() override { gpCachesResetForTesting(); }
  void TearDown() override { gpCachesResetForTesting(); }
};

TEST_F(GpCache, SmoothResidualAdoptsTheWarp) {
  const std::vector<Pair> pairs = warpedPairs(200, 3);
  const gpVerdictFor v = gpWarpFor(pairs, 1920, 1080, 0.15);
  EXPECT_TRUE(v.fresh);
  EXPECT_TRUE(v.verdict.adopted);
  ASSERT_TRUE(v.verdict.gpw);
  EXPECT_LT(v.verdict.grms, 0.9 * v.verdict.lrms);
  const gpVerdictFor again = gpWarpFor(pairs, 1920, 1080, 0.15);
  EXPECT_FALSE(again.fresh);
  EXPECT_EQ(again.verdict.gpw, v.verdict.gpw);
  // Fewer than 15 pairs hold nothing out for the warp and are never adopted.
  EXPECT_FALSE(gpWarpFor(warpedPairs(14, 3), 1920, 1080, 0.15).verdict.adopted);
}

TEST_F(GpCache, FitKeyAndPruning) {
  std::vector<Pair> pairs = warpedPairs(20, 3);
  const std::uint64_t key = gpFitKey(pairs, 1920, 1080, 0.15);
  pairs[7].c[1] = std::nextafter(pairs[7].c[1], 1.0);
  EXPECT_NE(gpFitKey(pairs, 1920, 1080, 0.15), key);
  EXPECT_NE(gpFitKey(pairs, 1920, 1080, -0.0), gpFitKey(pairs, 1920, 1080, 0.0));
  // Sixty-five finished entries, then a new input: the finished ones are dropped.
  for (int i = 0; i < 65; ++i) (void)gpWarpFor(warpedPairs(16 + i, 1), 1920, 1080, 0.15);
  EXPECT_EQ(gpFitCacheSize(), 65u);
  (void)gpWarpFor(warpedPairs(100, 1), 1920, 1080, 0.15);
  EXPECT_EQ(gpFitCacheSize(), 1u);
}

TEST_F(GpCache, TableEqualsDirectInverseBitForBit) {
  const auto w = fitted(200, 3);
  const auto t = gpInvTableFor(1, w, 640, 360);
  ASSERT_TRUE(t);
  t->prefill();
  EXPECT_EQ(t->computedCells(), 640 * 360);
  for (int row = 0; row < 360; ++row) {
    for (int col = 0; col < 640; ++col) {
      const double x = (col + 0.5) / 640, y = (row + 0.5) / 360;
      const PtOk a = t->at(x, y), b = w->inv(x, y);
      ASSERT_EQ(a.ok, b.ok);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a.x), std::bit_cast<std::uint64_t>(b.x)) << col << "," << row;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(a.y), std::bit_cast<std::uint64_t>(b.y));
    }
  }
  // A point that is not a pixel centre is inverted directly and stores nothing.
  const auto fresh = gpInvTableFor(2, w, 1920, 1080);
  const PtOk direct = fresh->at(0.3, (0 + 0.5) / 1080);
  EXPECT_TRUE(direct.ok);
  EXPECT_EQ(fresh->computedCells(), 0);
  // A failed cell answers (false, 0, 0) from then on.
  gpWarp far = *w;
  far.h = Homography{{1, 0, 0, 0, 1, 0, 1, 0, 0}};  // singular: every inversion fails
  auto bad = newGPInvTable(std::make_shared<gpWarp>(far), 4, 4);
  const PtOk f1 = bad->at(0.625, 0.125);
  EXPECT_FALSE(f1.ok);
  EXPECT_EQ(bad->computedCells(), 1);
  const PtOk f2 = bad->at(0.625, 0.125);
  EXPECT_FALSE(f2.ok);
  EXPECT_EQ(f2.x, 0);
}

TEST_F(GpCache, TableSizesEvictionAndRevoke) {
  const auto w = fitted(60, 3);
  EXPECT_FALSE(gpInvTableFor(1, w, 0, 1080));
  EXPECT_FALSE(gpInvTableFor(1, w, 1920, 0));
  EXPECT_FALSE(gpInvTableFor(1, w, 2560, 1440));
  std::vector<std::shared_ptr<const gpInvTable>> held;
  for (std::uint64_t k = 1; k <= 6; ++k) held.push_back(gpInvTableFor(k, w, 1920, 1080));
  EXPECT_EQ(gpTablesTotalBytes(), 6 * 41472000LL);
  // Table 1 is used again, so table 2 is the least recently returned when a seventh comes.
  EXPECT_EQ(gpInvTableFor(1, w, 1920, 1080), held[0]);
  const auto seventh = gpInvTableFor(7, w, 1920, 1080);
  ASSERT_TRUE(seventh);
  EXPECT_TRUE(held[1]->revoked());
  EXPECT_FALSE(held[0]->revoked());
  EXPECT_LE(gpTablesTotalBytes(), kGPTablesMaxBytes);
  // The evicted table still answers, by direct inversion.
  const double x = 100.5 / 1920, y = 200.5 / 1080;
  const PtOk a = held[1]->at(x, y), b = w->inv(x, y);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  // A recomputed fit under the same key revokes the old table.
  const auto w2 = fitted(61, 3);
  const auto replaced = gpInvTableFor(1, w2, 1920, 1080);
  EXPECT_NE(replaced, held[0]);
  EXPECT_TRUE(held[0]->revoked());
}

TEST(GpCacheConcurrency, SixteenThreadsFillEachCellOnceAndOneFitIsComputed) {
  gpCachesResetForTesting();
  const auto w = fitted(60, 3);
  auto t = newGPInvTable(w, 64, 48);
  std::vector<std::thread> threads;
  std::vector<std::vector<PtOk>> seen(16);
  for (int k = 0; k < 16; ++k) {
    threads.emplace_back([&, k] {
      for (int row = 0; row < 48; ++row) {
        for (int col = 0; col < 64; ++col) seen[k].push_back(t->at((col + 0.5) / 64, (row + 0.5) / 48));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(t->computations(), 64 * 48);
  for (int k = 1; k < 16; ++k) {
    for (std::size_t i = 0; i < seen[0].size(); ++i) ASSERT_EQ(seen[k][i].x, seen[0][i].x);
  }

  const std::vector<Pair> pairs = warpedPairs(120, 3);
  gpVerdictFor a, b;
  std::thread ta([&] { a = gpWarpFor(pairs, 1920, 1080, 0.15); });
  std::thread tb([&] { b = gpWarpFor(pairs, 1920, 1080, 0.15); });
  ta.join();
  tb.join();
  EXPECT_NE(a.fresh, b.fresh);
  EXPECT_EQ(a.verdict.gpw, b.verdict.gpw);
  EXPECT_EQ(a.verdict.grms, b.verdict.grms);
  gpCachesResetForTesting();
}

}  // namespace
}  // namespace lw
