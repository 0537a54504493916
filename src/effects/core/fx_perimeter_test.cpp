#include "effects/core/fx_perimeter.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(FxPerimeter, PerimPosAndSmoothStep) {
  struct Case {
    double u, v, a, dist, pos;
  } cases[] = {
      {0.5, 0.5, 1, 0.5, 0.125},           // centre: the top wins the four-way tie
      {1, 0, 1, 0, 0.25},                  // top-right corner: top before right
      {0.5, 0.5, 0.1, 0.5, 0.125},         // a tiny aspect counts as 1
      {0.9, 0.5, 2, 0.2, (2 + 0.5) / 6},   // right border of a wide surface
      {0.5, 0.95, 1, 0.05, (2 + 0.5) / 4}, // bottom
      {0.02, 0.5, 1, 0.02, (3 + 0.5) / 4}, // left
  };
  for (const Case& c : cases) {
    perimPoint p = perimPos(c.u, c.v, c.a);
    EXPECT_NEAR(p.dist, c.dist, 1e-12) << c.u << "," << c.v;
    EXPECT_NEAR(p.pos, c.pos, 1e-12) << c.u << "," << c.v;
  }
  for (double x : {-1.0, 3.0, 9.0}) EXPECT_EQ(smoothStep(3, 3, x), 0);
  EXPECT_EQ(smoothStep(0, 1, 0.5), 0.5);
  EXPECT_EQ(smoothStep(1, 0, 0.0), 1);  // descending edges fall
  EXPECT_EQ(frac(-0.25), 0.75);
}

TEST(FxPerimeter, EdgeRunner) {
  for (double t = 0; t < 8; t += 0.37) EXPECT_EQ(edgeRunnerLevel(0.5, 0.2, 1, t), 0) << t;
  // Top border at u = 0.5 sits at perimeter 0.125; at t = 0 the head is at 0, so the runner is away.
  EXPECT_NEAR(edgeRunnerLevel(0.5, 0, 1, 0), 0.1, 1e-12);
  // The head just passed the point: the runner lights it.
  EXPECT_GT(edgeRunnerLevel(0.5, 0, 1, 8 * 0.2), 0.5);
}

TEST(FxPerimeter, ScanIntro) {
  EXPECT_NEAR(scanIntroLevel(0.1, 0, 1, 2), 1, 1e-12);
  for (double u : {0.1, 0.5, 0.9}) {
    for (double v : {0.0, 0.3, 0.5}) {
      EXPECT_EQ(scanIntroLevel(u, v, 1, 12), scanIntroLevel(u, v, 1, 0)) << u << "," << v;
      EXPECT_NEAR(scanIntroLevel(u, v, 1, 11.5), scanIntroLevel(u, v, 1, 11) / 2, 1e-12) << u << "," << v;
    }
  }
  EXPECT_NEAR(scanIntroLevel(0.5, 0.5, 1, 11), 0.85, 1e-12);
  EXPECT_NEAR(scanIntroLevel(0.5, 0.5, 1, 11.5), 0.425, 1e-12);
}

}  // namespace
}  // namespace lw
