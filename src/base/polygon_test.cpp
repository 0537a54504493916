#include "base/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace lw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectPoly(const Polygon& got, const Polygon& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, tol) << "vertex " << i;
    EXPECT_NEAR(got[i].y, want[i].y, tol) << "vertex " << i;
  }
}

TEST(Clampf64, LimitsToUnitRangeAndPassesNaN) {
  EXPECT_EQ(clampf64(-0.5), 0);
  EXPECT_EQ(clampf64(0.25), 0.25);
  EXPECT_EQ(clampf64(7), 1);
  EXPECT_FALSE(std::signbit(clampf64(-0.0)));
  EXPECT_TRUE(std::isnan(clampf64(kNaN)));
}

TEST(Polygon, RotateAndTranslate) {
  const Polygon p = {{1, 0.5}, {0.5, 0.5}, {0.9, 0.1}};
  // A quarter turn about the middle: +x turns towards +y; (0.9, 0.1) lands outside and is clamped.
  expectPoly(rotPoly(p, std::numbers::pi / 2, 0.5, 0.5), {{0.5, 1}, {0.5, 0.5}, {0.9, 0.9}}, 1e-12);
  expectPoly(rotPoly(p, std::numbers::pi / 4, 0.5, 0.5), {{0.5 + std::sqrt(0.125), 0.5 + std::sqrt(0.125)},
                                                          {0.5, 0.5}, {1, 0.5}}, 1e-12);
  expectPoly(translatePoly(p, 0.2, -0.3), {{1, 0.2}, {0.7, 0.2}, {1, 0}}, 1e-15);
  EXPECT_TRUE(rotPoly({}, 1, 0.5, 0.5).empty());
  const Polygon moved = translatePoly(Polygon{{kNaN, 0.5}}, 0.1, 0.1);
  EXPECT_TRUE(std::isnan(moved[0].x));
  EXPECT_DOUBLE_EQ(moved[0].y, 0.6);
}

TEST(Polygon, Centroids) {
  EXPECT_EQ(polyCentroid({}), (Pt{0, 0}));
  const PtOk none = polyCentroid2({});
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
  // The vertex mean, not the area centroid: a repeated vertex pulls it.
  const Polygon p = {{0, 0}, {1, 0}, {1, 1}, {1, 1}};
  EXPECT_EQ(polyCentroid(p), (Pt{0.75, 0.5}));
  const PtOk c = polyCentroid2(p);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ((Pt{c.x, c.y}), (Pt{0.75, 0.5}));
}

TEST(Polygon, NormAndFitShape) {
  struct Case {
    std::string name;
    Polygon in, want;
  };
  const Case norm[] = {
      {"empty", {}, {}},
      {"horizontal segment", {{0.2, 0.5}, {0.6, 0.5}}, {{0, 0}, {1, 0}}},
      {"one point", {{0.3, 0.3}}, {{0, 0}}},
      {"triangle", {{0.2, 0.2}, {0.6, 0.4}, {0.4, 0.6}}, {{0, 0}, {1, 0.5}, {0.5, 1}}},
  };
  for (const Case& c : norm) {
    SCOPED_TRACE(c.name);
    expectPoly(normShape(c.in), c.want, 1e-12);
  }

  const Polygon unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Polygon target = {{0.1, 0.5}, {0.3, 0.2}, {0.2, 0.8}};
  expectPoly(fitShape(unit, target), {{0.1, 0.2}, {0.3, 0.2}, {0.3, 0.8}, {0.1, 0.8}}, 1e-12);
  EXPECT_TRUE(fitShape({}, target).empty());
  EXPECT_TRUE(fitShape(unit, {}).empty());
  // Copy and paste: a shape normalised from one outline lands in another's box, clamped to the surface.
  const Polygon pasted = fitShape(normShape(target), Polygon{{0.5, 0.5}, {1.5, 1.5}});
  expectPoly(pasted, {{0.5, 1}, {1, 0.5}, {1, 1}}, 1e-12);
}

TEST(Polygon, AreaInsideMovedAndCrossing) {
  const Polygon cw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Polygon ccw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_EQ(polyArea(cw), 1);
  EXPECT_EQ(polyArea(ccw), 1);
  EXPECT_EQ(polyArea({}), 0);

  // The closing side (last point back to the first) takes part in the even-odd count.
  const Polygon tri = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}};
  EXPECT_TRUE(pointInPolyN(tri, 0.2, 0.2));
  EXPECT_FALSE(pointInPolyN(tri, 0.8, 0.8));
  EXPECT_FALSE(pointInPolyN(Polygon{{0, 0}, {1, 1}}, 0.5, 0.5));
  EXPECT_FALSE(pointInPolyN(tri, kNaN, 0.2));

  EXPECT_EQ(polyMoved(tri, Polygon{{0.1, 0.1}}), 1);
  EXPECT_NEAR(polyMoved(tri, Polygon{{0.1, 0.1}, {0.9, 0.4}, {0.5, 0.9}}), 0.4, 1e-12);

  struct Case {
    std::string name;
    Polygon poly;
    bool crosses;
  };
  const Case cases[] = {
      {"triangle", tri, false},
      {"square", cw, false},
      {"bow tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, true},
      {"vertex touches a far edge", {{0, 0}, {1, 0}, {0.5, 0}, {0.5, 1}}, false},
      {"concave", {{0, 0}, {1, 0}, {0.5, 0.5}, {1, 1}, {0, 1}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(polySelfIntersects(c.poly), c.crosses) << c.name;
}

}  // namespace
}  // namespace lw
