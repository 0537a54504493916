#include "calibration/vision/feature_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace lw {
namespace {

// A descriptor whose first `bits` bits are set: distances between two such are |a - b|.
FeatureDescriptor ones(int bits) {
  FeatureDescriptor d{};
  for (int k = 0; k < bits; ++k) d[static_cast<std::size_t>(k / 64)] |= std::uint64_t{1} << (k % 64);
  return d;
}

TEST(DescriptorMatching, MutualNearestWithRatio) {
  std::mt19937_64 rng(1);
  std::vector<FeatureDescriptor> distinct(5);
  for (auto& d : distinct) d = {rng(), rng(), rng(), rng()};
  const auto self = nov10MatchDescriptors(distinct, distinct, 0, nullptr, 0);
  ASSERT_EQ(self.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(self[static_cast<std::size_t>(i)], (MatchPair{i, i, 0}));

  // Two identical entries: only the first pairs with itself.
  std::vector<FeatureDescriptor> dup = {distinct[0], distinct[1], distinct[1], distinct[2]};
  const auto d = nov10MatchDescriptors(dup, dup, 0, nullptr, 0);
  EXPECT_EQ(d, (std::vector<MatchPair>{{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}));

  struct Case {
    int best, second;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{40, 50, true}, {41, 50, false}, {65, 200, false}, {64, 200, true}}) {
    const std::vector<FeatureDescriptor> A = {ones(0)};
    const std::vector<FeatureDescriptor> B = {ones(c.best), ones(c.second)};
    EXPECT_EQ(nov10MatchDescriptors(A, B, 0, nullptr, 0).size(), c.accepted ? 1u : 0u) << c.best << "/" << c.second;
  }
  EXPECT_EQ(nov10MatchDescriptors({ones(0)}, {ones(64)}, 0, nullptr, 0).size(), 1u) << "a single B entry";
  EXPECT_TRUE(nov10MatchDescriptors({ones(0)}, {ones(0)}, 0, [] { return true; }, 0).empty());
  EXPECT_TRUE(nov10MatchDescriptors(std::vector<FeatureDescriptor>(2049), {ones(0)}, 0, nullptr, 0).empty());
}

TEST(FourPointSolve, IdentityAndRefusals) {
  const std::array<PointXY, 4> sq = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  const HomographySolve id = SolveHomographyDLT(sq, sq);
  ASSERT_EQ(id.err, "");
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(id.H[static_cast<std::size_t>(i)], kPlainIdentity[static_cast<std::size_t>(i)], 1e-12);

  const std::array<PointXY, 4> same = {{{2, 2}, {2, 2}, {2, 2}, {2, 2}}};
  const std::array<PointXY, 4> line = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}};
  const std::array<PointXY, 4> nan = {{{0, 0}, {1, 0}, {1, NAN}, {0, 1}}};
  EXPECT_EQ(SolveHomographyDLT(sq, same).err, "degenerate points for homography");
  EXPECT_EQ(SolveHomographyDLT(nan, sq).err, "nonfinite homography points");
  EXPECT_EQ(SolveHomographyDLT(line, sq).err, "singular matrix in homography solver");
  EXPECT_EQ(SolveHomographyDLT(line, sq).H, PlainHomography{});

  EXPECT_FALSE(ProjectPoint(1, 1, PlainHomography{1, 0, 0, 0, 1, 0, 1, 0, -1}).ok);  // w = 0
  const Projected p = ProjectPoint(2, 3, PlainHomography{2, 0, 1, 0, 1, -1, 0, 0, 1});
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.u, 5);
  EXPECT_EQ(p.v, 2);

  EXPECT_EQ(solveHomographyDLTAllInliers({{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}).err,
            "need at least 4 correspondences");
  EXPECT_EQ(solveHomographyDLTAllInliers(std::vector<PointXY>(5, {3, 3}), {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}}).err,
            "degenerate inlier spread");
}

TEST(FourPointSolve, LeastSquaresRecoversAKnownHomography) {
  const PlainHomography H = {1.1, 0.05, 12, -0.04, 0.95, -7, 1e-4, -2e-4, 1};
  std::vector<PointXY> src, dst;
  for (int i = 0; i < 30; ++i) {
    const double x = (i * 37) % 200, y = (i * 53) % 150;
    const Projected p = ProjectPoint(x, y, H);
    src.push_back({x, y});
    dst.push_back({p.u, p.v});
  }
  const HomographySolve s = solveHomographyDLTAllInliers(src, dst);
  ASSERT_EQ(s.err, "");
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.H[static_cast<std::size_t>(i)], H[static_cast<std::size_t>(i)], 1e-6);
}

TEST(Consensus, FindsTheHomographyAndIsRepeatable) {
  // Keypoints B = H(A) with distinct descriptors; a few wrong pairings are outliers.
  const PlainHomography H = {0.9, -0.1, 20, 0.1, 0.9, 5, 0, 0, 1};
  std::mt19937_64 rng(3);
  std::vector<Keypoint> KA, KB;
  std::vector<FeatureDescriptor> D;
  for (int i = 0; i < 40; ++i) {
    const float x = static_cast<float>(rng() % 300), y = static_cast<float>(rng() % 200);
    const Projected p = ProjectPoint(x, y, H);
    KA.push_back({x, y, 1, 0, 0});
    KB.push_back({static_cast<float>(p.u), static_cast<float>(p.v), 1, 0, 0});
    D.push_back({rng(), rng(), rng(), rng()});
  }
  for (int i = 0; i < 6; ++i) KB[static_cast<std::size_t>(i)].X += 40;  // outliers
  auto e = NewVisionEngine();
  const MatchSolve a = MatchAndSolveHomography(e.get(), KA, KB, D, D);
  ASSERT_EQ(a.err, "");
  EXPECT_EQ(a.inliers, 34);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.H[static_cast<std::size_t>(i)], H[static_cast<std::size_t>(i)], 1e-3);
  const MatchSolve b = MatchAndSolveHomography(e.get(), KA, KB, D, D);
  EXPECT_EQ(a.H, b.H);
  EXPECT_EQ(a.inliers, b.inliers);

  e->ransacIter = -5;  // means 200
  EXPECT_EQ(MatchAndSolveHomography(e.get(), KA, KB, D, D).inliers, 34);

  struct Case {
    std::vector<Keypoint> ka;
    std::vector<FeatureDescriptor> da;
    const char* err;
  };
  const std::vector<Keypoint> three(KA.begin(), KA.begin() + 3);
  const std::vector<FeatureDescriptor> d3(D.begin(), D.begin() + 3);
  std::vector<Keypoint> nanKA = KA;
  nanKA[5].Y = NAN;
  for (const Case& c : std::vector<Case>{{three, d3, "insufficient feature matches (<4)"},
                                         {KA, d3, "keypoint/descriptor length mismatch"},
                                         {nanKA, D, "nonfinite keypoint"}}) {
    const MatchSolve m = MatchAndSolveHomography(e.get(), c.ka, KB, c.da, D);
    EXPECT_EQ(m.err, c.err);
    EXPECT_EQ(m.H, kPlainIdentity);
    EXPECT_EQ(m.inliers, 0);
  }
  e->cancel = [] { return true; };
  EXPECT_EQ(MatchAndSolveHomography(e.get(), KA, KB, D, D).err, "feature budget exceeded or canceled");
}

TEST(Consensus, EveryDegenerateSampleMeansNoConsensus) {
  // Source points on one line: every four-point sample is skipped, so no hypothesis is ever counted.
  std::vector<Keypoint> KA, KB;
  std::mt19937_64 rng(4);
  std::vector<FeatureDescriptor> D(8);
  for (int i = 0; i < 8; ++i) {
    KA.push_back({static_cast<float>(10 * i), static_cast<float>(5 * i), 1, 0, 0});
    KB.push_back({static_cast<float>(7 * i), static_cast<float>(i * i), 1, 0, 0});
    D[static_cast<std::size_t>(i)] = {rng(), rng(), rng(), rng()};
  }
  auto e = NewVisionEngine();
  const MatchSolve m = MatchAndSolveHomography(e.get(), KA, KB, D, D);
  EXPECT_EQ(m.err, "failed to find reliable homography consensus (<4 inliers)");
  EXPECT_EQ(m.inliers, 0);
  EXPECT_EQ(m.H, kPlainIdentity);
}

}  // namespace
}  // namespace lw
