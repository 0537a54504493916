// Garage panel shading: counts, seams, the bevel, panel centres and positions that are not finite.
#include "effects/physics/garage_panels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lw {
namespace {

TEST(GaragePanels, EffectiveCounts) {
  struct Case {
    std::optional<GaragePanels> panels;
    int rows, columns;
  };
  const Case cases[] = {
      {std::nullopt, 4, 4}, {GaragePanels{0, 20}, 1, 12}, {GaragePanels{-3, 12}, 1, 12}, {GaragePanels{13, 1}, 12, 1},
  };
  for (const Case& c : cases) {
    const GarageCounts n = lw30GarageCounts(c.panels);
    EXPECT_EQ(n.rows, c.rows);
    EXPECT_EQ(n.columns, c.columns);
  }
}

TEST(GaragePanels, SeamsBevelAndCentres) {
  const std::optional<GaragePanels> p = GaragePanels{4, 2};
  const rgb white{1, 1, 1};
  const double nan = std::nan("");
  struct Case {
    const char* name;
    double u, v;
    double factor;  // NaN: black
  };
  const Case cases[] = {
      {"panel centre", 0.25, 0.125, 0.88},
      {"vertical seam", 0.5, 0.125, 0.18 * (0.76 + 0.14 * 0.5 + 0.1 * 1)},
      {"horizontal seam at a top edge", 0.25, 0.25, 0.18 * (0.76 + 0.14 * 1 + 0.1 * 0.5)},
      {"clamped below 0", -2, 0.125, 0.18 * (0.76 + 0.14 * 0.5 + 0.1 * 1)},
      {"NaN position", nan, 0.5, nan},
      {"infinite position", 0.5, INFINITY, nan},
  };
  for (const Case& c : cases) {
    const rgb out = lw30GarageShade(p, white, c.u, c.v);
    if (std::isnan(c.factor)) {
      EXPECT_EQ(out.r + out.g + out.b, 0) << c.name;
    } else {
      EXPECT_FLOAT_EQ(out.r, static_cast<float>(c.factor)) << c.name;
      EXPECT_EQ(out.r, out.b) << c.name;
    }
  }
  // Without panels the colour passes unchanged, even at a position that is not finite.
  const rgb c{0.3f, 0.6f, 0.9f};
  const rgb same = lw30GarageShade(std::nullopt, c, nan, 0.5);
  EXPECT_EQ(same.r, c.r);
  EXPECT_EQ(same.b, c.b);
  // Inside a panel the top left is brighter than the bottom right.
  EXPECT_GT(lw30GarageShade(p, white, 0.1, 0.08).r, lw30GarageShade(p, white, 0.4, 0.17).r);
}

}  // namespace
}  // namespace lw
