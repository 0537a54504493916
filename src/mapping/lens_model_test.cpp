#include "mapping/lens_model.h"

#include "mapping/gp_warp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lw {
namespace {

TEST(LensModel, AspectAndRadius) {
  struct Case {
    double in, want;
  };
  for (Case c : {Case{1.778, 1.778}, Case{10, 10}, Case{10.5, 1}, Case{0, 1}, Case{-2, 1}, Case{NAN, 1},
                 Case{INFINITY, 1}}) {
    EXPECT_EQ(lensAspectOr1(c.in), c.want) << c.in;
  }
  EXPECT_DOUBLE_EQ(lensRNorm(1), 0.5 * std::sqrt(2.0));
}

TEST(LensModel, DistortUndoesUndistort) {
  struct Case {
    double k1, k2, aspect;
  };
  for (Case c : {Case{-0.15, 0.02, 1.778}, Case{0.1, 0, 0}, Case{0, -0.05, 1.333}}) {
    for (Pt p : {Pt{0.1, 0.1}, Pt{0.9, 0.3}, Pt{0.5, 0.95}, Pt{0.62, 0.41}}) {
      const Pt raw = distortPtA(c.k1, c.k2, c.aspect, p);
      const Pt back = undistortPtA(c.k1, c.k2, c.aspect, raw);
      EXPECT_NEAR(back.x, p.x, 1e-9) << c.k1 << " " << p.x;
      EXPECT_NEAR(back.y, p.y, 1e-9);
    }
  }
  // Unchanged: no terms, or the centre.
  EXPECT_EQ(distortPtA(0, 0, 1.5, Pt{0.2, 0.7}), (Pt{0.2, 0.7}));
  EXPECT_EQ(distortPtA(0.3, 0.1, 1.5, Pt{0.5, 0.5}), (Pt{0.5, 0.5}));
  // A correction that would fold the point through the centre is refused.
  EXPECT_EQ(undistortPtA(-2, 0, 1, Pt{0, 0}), (Pt{0, 0}));
  const std::vector<Pt> poly = {{0.1, 0.2}, {0.3, 0.4}};
  EXPECT_EQ(undistortPolyA(poly, 0, 0, 1), poly);
}

TEST(LensModel, RetargetPairs) {
  const std::vector<Pair> pairs = {{{0.1, 0.2}, {0.3, 0.4}}, {{0.9, 0.85}, {0.7, 0.6}}, {{0.5, 0.5}, {0.5, 0.5}}};
  // Same convention: the very same list.
  std::vector<Pair> storage;
  EXPECT_EQ(&kRetargetPairsA(pairs, {0.1, 0, 1.78}, {0.1, 0, 1.78}, storage), &pairs);
  EXPECT_EQ(&kRetargetPairsA(pairs, {0.1, 0, 0}, {0.1, 0, -3}, storage), &pairs);  // both aspects act as 1
  // Plain to plain under another aspect: a new list with the same points.
  const std::vector<Pair>& plain = kRetargetPairsA(pairs, {0, 0, 1.78}, {0, 0, 1}, storage);
  EXPECT_EQ(&plain, &storage);
  EXPECT_EQ(plain[0].c, pairs[0].c);
  // There and back returns the camera points; projector points never move.
  const std::vector<Pair> there = kRetargetPairsA(pairs, {0, 0, 0}, {-0.12, 0.03, 1.778});
  EXPECT_EQ(there[0].c[0], undistortPtA(-0.12, 0.03, 1.778, {0.1, 0.2}).x);
  const std::vector<Pair> back = kRetargetPairsA(there, {-0.12, 0.03, 1.778}, {0, 0, 0});
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_NEAR(back[i].c[0], pairs[i].c[0], 1e-10);
    EXPECT_NEAR(back[i].c[1], pairs[i].c[1], 1e-10);
    EXPECT_EQ(there[i].p, pairs[i].p);
  }
  EXPECT_FALSE(scanKHandoff(0, 0));
  EXPECT_TRUE(scanKHandoff(0, 0.01));
}

TEST(GpWarp, InverseUndoesTheWarp) {
  gpWarp w;
  w.h = Homography{{0.9, 0.05, 0.03, -0.02, 0.95, 0.04, 0.01, 0.02, 1}};
  w.sigma = 0.2;
  w.knots = {{0.3, 0.3, 0.01, -0.005}, {0.7, 0.6, -0.008, 0.006}};
  for (Pt p : {Pt{0.2, 0.25}, Pt{0.5, 0.5}, Pt{0.8, 0.7}}) {
    const PtOk f = w.apply(p.x, p.y);
    ASSERT_TRUE(f.ok);
    const PtOk b = w.inv(f.x, f.y);
    ASSERT_TRUE(b.ok);
    EXPECT_NEAR(b.x, p.x, 1e-8);
    EXPECT_NEAR(b.y, p.y, 1e-8);
  }
  w.h = Homography::zero();
  EXPECT_FALSE(w.inv(0.5, 0.5).ok);
}

}  // namespace
}  // namespace lw
