#include "base/homography.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lw {
namespace {

const Homography kI = Homography::identity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A general projective map with a visible perspective term.
const Homography kPersp{{1.2, 0.1, 0.05, -0.08, 0.9, 0.1, 0.15, -0.1, 1}};

bool finiteMatrix(const Homography& h) {
  for (double v : h.m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void expectNear(const Homography& a, const Homography& b, double tol) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

TEST(Homography, DefaultIsZeroAndIdentityIsNeutralForMul) {
  EXPECT_EQ(Homography{}, Homography::zero());
  EXPECT_EQ(kI.mul(kPersp), kPersp);
  EXPECT_EQ(kPersp.mul(kI), kPersp);
  // The product applies its right factor first.
  const Homography shift{{1, 0, 3, 0, 1, 0, 0, 0, 1}};
  const Homography scale{{2, 0, 0, 0, 2, 0, 0, 0, 1}};
  EXPECT_EQ(scale.mul(shift).apply(1, 1), (Pt{8, 2}));
  EXPECT_EQ(shift.mul(scale).apply(1, 1), (Pt{5, 2}));
}

TEST(Homography, Inverse) {
  struct Case {
    std::string name;
    Homography h;
    bool ok;
  };
  const Case cases[] = {
      {"identity", kI, true},
      {"small but regular", {{1e-3, 0, 0, 0, 1e-3, 0, 0, 0, 1}}, true},
      {"determinant below 1e-18", {{1e-10, 0, 0, 0, 1e-10, 0, 0, 0, 1}}, false},
      {"rank two", {{1, 2, 3, 2, 4, 6, 0, 0, 1}}, false},
      {"zero", Homography::zero(), false},
      {"not a number", {{kNaN, 0, 0, 0, 1, 0, 0, 0, 1}}, false},
      {"infinite", {{kInf, 0, 0, 0, 1, 0, 0, 0, 1}}, false},
      {"cofactors overflow", {{1e-300, 0, 0, 0, 1e300, 0, 0, 0, 1e300}}, false},
      {"perspective", kPersp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [inv, ok] = c.h.inv();
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(inv, kI);
      continue;
    }
    EXPECT_TRUE(finiteMatrix(inv));
    expectNear(inv.mul(c.h), kI, 1e-12);
  }
  EXPECT_EQ(kI.inv().h, kI);
  const Homography small{{1e-3, 0, 0, 0, 1e-3, 0, 0, 0, 1}};
  expectNear(small.inv().h, Homography{{1000, 0, 0, 0, 1000, 0, 0, 0, 1}}, 1e-9);
}

TEST(Homography, ApplyAndGuardedApply) {
  // w = 0.5e-9 at (1, 1): the guarded form refuses, the plain form divides.
  const Homography nearInf{{1, 0, 0, 0, 1, 0, 0, 0, 0.5e-9}};
  const PtOk g = nearInf.applyOK(1, 1);
  EXPECT_FALSE(g.ok);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_DOUBLE_EQ(nearInf.apply(1, 1).x, 2e9);

  const Homography overflow{{1e308, 0, 0, 0, 1, 0, 0, 0, 1}};
  EXPECT_FALSE(overflow.applyOK(10, 0).ok);
  EXPECT_TRUE(std::isinf(overflow.apply(10, 0).x));
  EXPECT_FALSE(kI.applyOK(kNaN, 0).ok);

  const PtOk p = kPersp.applyOK(0.5, 0.25);
  const double w = 0.15 * 0.5 - 0.1 * 0.25 + 1;
  EXPECT_TRUE(p.ok);
  EXPECT_DOUBLE_EQ(p.x, (1.2 * 0.5 + 0.1 * 0.25 + 0.05) / w);
  EXPECT_DOUBLE_EQ(p.y, (-0.08 * 0.5 + 0.9 * 0.25 + 0.1) / w);
}

TEST(Homography, NormalizedScalesLastElementToOne) {
  const Homography h{{2, 4, 6, 8, 10, 12, 14, 16, 2}};
  EXPECT_EQ(h.normalized(), (Homography{{1, 2, 3, 4, 5, 6, 7, 8, 1}}));
}

TEST(SolveN, Systems) {
  struct Case {
    std::string name;
    std::vector<std::vector<double>> a;
    std::vector<double> b;
    std::optional<std::vector<double>> want;
  };
  const Case cases[] = {
      {"needs a row swap", {{0, 1}, {1, 0}}, {2, 3}, std::vector<double>{3, 2}},
      {"three by three", {{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}, {8, -11, -3}, std::vector<double>{2, 3, -1}},
      {"zero column", {{1, 0, 2}, {3, 0, 1}, {4, 0, 5}}, {1, 2, 3}, std::nullopt},
      {"pivot below 1e-14", {{1e-15, 0}, {0, 1}}, {1, 1}, std::nullopt},
      {"not square", {{1, 2}, {3, 4}}, {1, 2, 3}, std::nullopt},
      {"ragged row", {{1, 2}, {3}}, {1, 2}, std::nullopt},
      {"not a number", {{kNaN, 0}, {0, 1}}, {1, 1}, std::nullopt},
      {"empty", {}, {}, std::vector<double>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = solveN(c.a, c.b);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    ASSERT_EQ(got->size(), c.want->size());
    for (std::size_t i = 0; i < got->size(); ++i) EXPECT_NEAR((*got)[i], (*c.want)[i], 1e-12);
  }
  // The input is left alone.
  const std::vector<std::vector<double>> a = {{0, 1}, {1, 0}};
  (void)solveN(a, std::vector<double>{2, 3});
  EXPECT_EQ(a, (std::vector<std::vector<double>>{{0, 1}, {1, 0}}));
}

TEST(NormT, CentresAndScalesToRootTwo) {
  const std::vector<Pt> pts = {{10, 20}, {30, 20}, {30, 60}, {10, 60}, {25, 33}};
  const Homography t = normT(pts);
  double sx = 0, sy = 0, sd = 0;
  for (const Pt& p : pts) {
    const Pt q = t.apply(p.x, p.y);
    sx += q.x;
    sy += q.y;
    sd += std::hypot(q.x, q.y);
  }
  EXPECT_NEAR(sx, 0, 1e-12);
  EXPECT_NEAR(sy, 0, 1e-12);
  EXPECT_NEAR(sd / pts.size(), std::sqrt(2.0), 1e-12);
  // All points on one spot: only the translation remains.
  const std::vector<Pt> spot = {{3, 4}, {3, 4}};
  EXPECT_EQ(normT(spot), (Homography{{1, 0, -3, 0, 1, -4, 0, 0, 1}}));
}

TEST(SpreadOK, Cases) {
  struct Case {
    std::string name;
    std::vector<Pt> pts;
    bool want;
  };
  const Case cases[] = {
      {"unit square corners", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
      {"three points", {{0, 0}, {1, 0}, {0, 1}}, false},
      {"four on a line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false},
      {"nearly on a line", {{0, 0}, {1, 0}, {2, 0.001}, {3, 0}}, false},
      {"one spot", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, false},
      {"thin but wide enough", {{0, 0}, {1, 0}, {1, 0.05}, {0, 0.05}}, true},
      {"not a number", {{0, 0}, {1, 0}, {1, 1}, {kNaN, 1}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spreadOK(c.pts), c.want) << c.name;
  }
}

std::vector<Pt> mapAll(const Homography& h, const std::vector<Pt>& pts) {
  std::vector<Pt> out;
  for (const Pt& p : pts) out.push_back(h.apply(p.x, p.y));
  return out;
}

const std::vector<Pt> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(FitH, Failures) {
  struct Case {
    std::string name;
    std::vector<Pt> src, dst;
    std::vector<double> weights;
  };
  const std::vector<Pt> quad = {{0.1, 0.2}, {0.8, 0.15}, {0.9, 0.9}, {0.05, 0.7}};
  const Case cases[] = {
      {"three pairs", {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}, {}},
      {"lists of different lengths", kSquare, {quad[0], quad[1], quad[2]}, {}},
      {"source on one line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, quad, {}},
      {"identical targets", kSquare, {{0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, 0.5}}, {}},
      {"too few weights", kSquare, quad, {1, 1, 1}},
      {"target not a number", kSquare, {{0, 0}, {1, 0}, {1, 1}, {kNaN, 1}}, {}},
      {"weight not a number", kSquare, quad, {1, kNaN, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [h, ok] = fitH(c.src, c.dst, c.weights);
    EXPECT_FALSE(ok);
    EXPECT_EQ(h, kI);
  }
}

TEST(FitH, FourCornersOntoConvexQuad) {
  const std::vector<Pt> quad = {{0.1, 0.2}, {0.8, 0.15}, {0.9, 0.9}, {0.05, 0.7}};
  const auto [h, ok] = fitH(kSquare, quad);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(h[8], 1, 1e-15);
  for (std::size_t i = 0; i < 4; ++i) {
    const Pt p = h.apply(kSquare[i].x, kSquare[i].y);
    EXPECT_NEAR(p.x, quad[i].x, 1e-6);
    EXPECT_NEAR(p.y, quad[i].y, 1e-6);
  }
  EXPECT_TRUE(saneQuad(h));
  // Weights of 1 are the unweighted fit, to the bit.
  const std::vector<double> ones(4, 1.0);
  EXPECT_EQ(fitH(kSquare, quad, ones).h, h);
}

TEST(FitH, RecoversAHomographyFromManyPairsInPixels) {
  // Camera pixels to projector pixels; the fit's normalisation keeps large coordinates well conditioned.
  const Homography truth{{1.1, 0.05, 120, -0.03, 0.95, 40, 2e-5, -1e-5, 1}};
  std::vector<Pt> src;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) src.push_back({60.0 + 230 * x, 40.0 + 190 * y});
  }
  const auto [h, ok] = fitH(src, mapAll(truth, src));
  ASSERT_TRUE(ok);
  for (const double e : reprojErr(src, mapAll(truth, src), h)) EXPECT_LT(e, 1e-5);
}

TEST(LocalH, FollowsThePairsNearTheCentre) {
  // Left half of the grid follows one map, right half another; a fit around a left point should follow
  // the left map far better than a global fit.
  const Homography left{{1, 0, 0.02, 0, 1, 0.01, 0, 0, 1}};
  const Homography right{{0.6, 0.2, 0.3, -0.2, 1.3, -0.1, 0.4, 0.3, 1}};
  std::vector<Pt> src, dst;
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 10; ++x) {
      const Pt s{x / 10.0, y / 10.0};
      src.push_back(s);
      dst.push_back(x <= 5 ? left.apply(s.x, s.y) : right.apply(s.x, s.y));
    }
  }
  const auto [loc, lok] = localH(src, dst, 0.2, 0.5, 0.1);
  const auto [glob, gok] = fitH(src, dst);
  ASSERT_TRUE(lok);
  ASSERT_TRUE(gok);
  const Pt want = left.apply(0.2, 0.5);
  const Pt l = loc.apply(0.2, 0.5);
  const Pt g = glob.apply(0.2, 0.5);
  const double errLocal = std::hypot(l.x - want.x, l.y - want.y);
  const double errGlobal = std::hypot(g.x - want.x, g.y - want.y);
  EXPECT_LT(errLocal * 3, errGlobal);
  // A sigma of zero gives weights that are not numbers at the centre; the fit must fail cleanly.
  const auto [z, zok] = localH(src, dst, 0.2, 0.5, 0);
  EXPECT_FALSE(zok);
  EXPECT_EQ(z, kI);
}

TEST(ReprojErr, DistancesInPairOrder) {
  const std::vector<Pt> src = {{0, 0}, {1, 1}, {2, 2}};
  const std::vector<Pt> dst = {{3, 4}, {1, 1}, {2, 1.5}};
  EXPECT_EQ(reprojErr(src, dst, kI), (std::vector<double>{5, 0, 0.5}));
  EXPECT_TRUE(reprojErr(src, std::vector<Pt>{{0, 0}}, kI).empty());
}

TEST(SaneQuad, Cases) {
  struct Case {
    std::string name;
    Homography h;
    bool want;
  };
  const Case cases[] = {
      {"identity", kI, true},
      {"mirrored in x", {{-1, 0, 1, 0, 1, 0, 0, 0, 1}}, false},
      {"corner on the line at infinity", {{1, 0, 0, 0, 1, 0, -1, 0, 1}}, false},
      {"tiny", {{0.005, 0, 0.5, 0, 0.005, 0.5, 0, 0, 1}}, false},
      {"folded to a line", {{1, 0, 0, 1, 0, 0, 0, 0, 1}}, false},
      {"turned a quarter", {{0, -1, 1, 1, 0, 0, 0, 0, 1}}, true},
      {"perspective", kPersp, true},
      {"not a number", {{kNaN, 0, 0, 0, 1, 0, 0, 0, 1}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saneQuad(c.h), c.want) << c.name;
  }
}

}  // namespace
}  // namespace lw
