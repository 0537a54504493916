// The growth network: growing towards one attractor until it is consumed, the reach limit, cancelling
// pulls and the thinning of edge points.
#include "effects/families/creatures/biophilic_network.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lw {
namespace {

TEST(BiophilicNetwork, WithoutAttractorsNothingGrows) {
  BiophilicFloraNetwork n = NewBiophilicFloraNetwork(0.5, 0.97);
  EXPECT_EQ(n.GrowStep(), 0);
  ASSERT_EQ(n.Nodes.size(), 1u);
  EXPECT_EQ(n.Nodes[0]->ParentID, -1);
  EXPECT_DOUBLE_EQ(n.Nodes[0]->Radius, 0.008);
}

TEST(BiophilicNetwork, GrowsTowardsAnAttractorUntilItIsConsumed) {
  BiophilicFloraNetwork n = NewBiophilicFloraNetwork(0.5, 0.5);
  n.Attractors = {{0.5, 0.4}};
  int steps = 0;
  while (n.GrowStep() == 1) {
    ++steps;
    const GrowthNode& last = *n.Nodes.back();
    EXPECT_EQ(last.ParentID, last.ID - 1);
    EXPECT_NEAR(last.Y, 0.5 - 0.012 * steps, 1e-12);
    EXPECT_DOUBLE_EQ(last.X, 0.5);
    EXPECT_DOUBLE_EQ(last.Radius, n.Nodes[static_cast<std::size_t>(last.ParentID)]->Radius * 0.95);
  }
  // 0.1 - 7 * 0.012 = 0.016 still pulls; the eighth node lies within 0.015 and consumes the attractor.
  EXPECT_EQ(steps, 8);
  EXPECT_TRUE(n.Attractors.empty());
  EXPECT_EQ(n.GrowStep(), 0);
}

TEST(BiophilicNetwork, ReachLimitAndCancellingPulls) {
  struct Case {
    const char* name;
    std::vector<Pt2> attractors;
  };
  const std::vector<Case> cases = {
      {"exactly at the reach limit", {{0.5, 0.75}}},
      {"opposite sides cancel", {{0.4, 0.5}, {0.6, 0.5}}},
  };
  for (const Case& c : cases) {
    BiophilicFloraNetwork n = NewBiophilicFloraNetwork(0.5, 0.5);
    n.Attractors = c.attractors;
    EXPECT_EQ(n.GrowStep(), 0) << c.name;
    EXPECT_EQ(n.Nodes.size(), 1u) << c.name;
    EXPECT_EQ(n.Attractors.size(), c.attractors.size()) << c.name;
  }
}

TEST(BiophilicNetwork, EdgePointsAreThinnedByIntegerStride) {
  struct Case {
    int points, maximum;
    std::size_t kept;
  };
  for (const Case& c : {Case{440, 220, 220}, Case{439, 220, 439}, Case{220, 220, 220}, Case{50, 0, 50},
                        Case{1000, 220, 250}}) {
    std::vector<SubpixelEdgePoint> pts;
    for (int i = 0; i < c.points; ++i) pts.push_back({i * 0.001, 0.5});
    BiophilicFloraNetwork n = NewBiophilicFloraNetwork(0.5, 0.97);
    n.PopulateAttractorsFromEdges(pts, c.maximum);
    EXPECT_EQ(n.Attractors.size(), c.kept) << c.points << " / " << c.maximum;
    EXPECT_DOUBLE_EQ(n.Attractors.front().X, 0);
  }
}

}  // namespace
}  // namespace lw
