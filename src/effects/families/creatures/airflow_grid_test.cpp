// The airflow solver: grid sizes, steps that change nothing, the border ring, transport distance, the
// trace clamp, obstacles from depth and wind forces.
#include "effects/families/creatures/airflow_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "project/depth_map.h"

namespace lw {
namespace {

TEST(AirflowGrid, NewGridRaisesSidesToFour) {
  const AirflowGrid g = NewAirflowGrid(2, 100);
  EXPECT_EQ(g.W, 4);
  EXPECT_EQ(g.H, 100);
  EXPECT_EQ(g.U.size(), 400u);
  EXPECT_EQ(g.Solid.size(), 400u);
  EXPECT_FLOAT_EQ(g.Visc, 0.0001f);
}

TEST(AirflowGrid, StepWithoutTimeChangesNothingEvenSolidCells) {
  for (float dt : {0.0f, -1.0f}) {
    AirflowGrid g = NewAirflowGrid(8, 8);
    g.U[g.idx(3, 3)] = 0.5f;
    g.Density[g.idx(4, 4)] = 2;
    g.Solid[g.idx(4, 4)] = 1;  // a solid cell holding values keeps them
    const AirflowGrid before = g;
    g.Step(dt);
    EXPECT_EQ(g.U, before.U) << dt;
    EXPECT_EQ(g.Density, before.Density) << dt;
  }
}

TEST(AirflowGrid, SmallestGridChangesOnlyItsInterior) {
  AirflowGrid g = NewAirflowGrid(4, 4);
  for (std::size_t c = 0; c < g.U.size(); ++c) {
    g.U[c] = 0.1f * static_cast<float>(c % 5);
    g.V[c] = -0.07f * static_cast<float>(c % 3);
    g.Density[c] = static_cast<float>(c);
  }
  const AirflowGrid before = g;
  g.Step(0.05f);
  int changed = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::size_t c = g.idx(x, y);
      const bool border = x == 0 || y == 0 || x == 3 || y == 3;
      if (border) {
        EXPECT_EQ(g.U[c], before.U[c]);
        EXPECT_EQ(g.V[c], before.V[c]);
        EXPECT_EQ(g.Density[c], before.Density[c]);
      } else if (g.Density[c] != before.Density[c] || g.U[c] != before.U[c]) {
        ++changed;
      }
    }
  }
  EXPECT_GT(changed, 0);
}

// Centre of mass of one row's density.
double rowCentre(const AirflowGrid& g, int y) {
  double m = 0, mx = 0;
  for (int x = 0; x < g.W; ++x) {
    m += g.Density[g.idx(x, y)];
    mx += x * g.Density[g.idx(x, y)];
  }
  return mx / m;
}

TEST(AirflowGrid, UniformFlowCarriesDensityByWidthTimesStep) {
  AirflowGrid g = NewAirflowGrid(64, 16);
  std::fill(g.U.begin(), g.U.end(), 1.0f);
  g.Density[g.idx(20, 8)] = 1;
  g.Step(0.05f);
  EXPECT_NEAR(rowCentre(g, 8), 23.2, 1e-4);
  EXPECT_NEAR(g.Density[g.idx(23, 8)], 0.8f, 1e-5);
  EXPECT_NEAR(g.Density[g.idx(24, 8)], 0.2f, 1e-5);
}

TEST(AirflowGrid, TraceBeyondTheEdgeSamplesHalfACellInside) {
  struct Case {
    float u;
    int x;        // sampled column
    float want;   // the mean of the first two (or last two) columns
  };
  for (const Case& k : {Case{100, 5, 1.5f}, Case{-100, 5, 63.5f}}) {
    AirflowGrid g = NewAirflowGrid(64, 8);
    std::fill(g.U.begin(), g.U.end(), k.u);
    for (int y = 0; y < g.H; ++y) {
      for (int x = 0; x < g.W; ++x) g.Density[g.idx(x, y)] = static_cast<float>(x + 1);
    }
    g.Step(0.05f);
    EXPECT_FLOAT_EQ(g.Density[g.idx(k.x, 4)], k.want) << k.u;
  }
}

TEST(AirflowGrid, DepthMarksOnlyTheNearRangeSolid) {
  struct Case {
    float depth;
    bool solid;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& k : {Case{nan, false}, Case{0.05f, false}, Case{3.0f, false}, Case{0.06f, true}}) {
    AirflowGrid g = NewAirflowGrid(4, 4);
    std::fill(g.U.begin(), g.U.end(), 0.3f);
    std::fill(g.Density.begin(), g.Density.end(), 0.7f);
    depthMap d;
    d.W = d.H = 1;
    d.V = {k.depth};
    g.LoadObstaclesFromDepth(&d, 3.0f);
    EXPECT_EQ(g.Solid[g.idx(2, 2)] != 0, k.solid) << k.depth;
    EXPECT_EQ(g.Density[g.idx(2, 2)], k.solid ? 0.0f : 0.7f) << k.depth;
    EXPECT_EQ(g.U[g.idx(2, 2)], k.solid ? 0.0f : 0.3f) << k.depth;
  }
  AirflowGrid g = NewAirflowGrid(4, 4);
  depthMap bad;  // value count differs from the size: ignored
  bad.W = bad.H = 2;
  bad.V = {1};
  g.LoadObstaclesFromDepth(&bad, 3.0f);
  g.LoadObstaclesFromDepth(nullptr, 3.0f);
  EXPECT_EQ(std::count(g.Solid.begin(), g.Solid.end(), 1), 0);
}

TEST(AirflowGrid, WindForceSkipsSolidAndOutsideCells) {
  AirflowGrid g = NewAirflowGrid(6, 6);
  g.Solid[g.idx(2, 2)] = 1;
  const AirflowGrid before = g;
  g.AddWindForce(2, 2, 1, 1, 1);
  g.AddWindForce(6, 1, 1, 1, 1);
  g.AddWindForce(-1, 1, 1, 1, 1);
  EXPECT_EQ(g.U, before.U);
  EXPECT_EQ(g.Density, before.Density);
  g.AddWindForce(0, 0, 0.5f, -0.25f, 2);  // border cells accept it
  EXPECT_EQ(g.U[0], 0.5f);
  EXPECT_EQ(g.V[0], -0.25f);
  EXPECT_EQ(g.Density[0], 2.0f);
}

}  // namespace
}  // namespace lw
