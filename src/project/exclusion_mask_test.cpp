#include "project/exclusion_mask.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

std::vector<Point> square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Surface surf(std::string name, Points poly, Points quad = std::nullopt, bool occluder = false) {
  Surface s;
  s.name = std::move(name);
  s.poly = std::move(poly);
  s.quad = std::move(quad);
  s.occluder = occluder;
  return s;
}

Project withSurfaces(std::vector<Surface> ss) {
  Project p;
  p.surfaces = std::move(ss);
  return p;
}

std::size_t excluded(const std::vector<bool>& m) {
  std::size_t n = 0;
  for (bool b : m) n += !b;
  return n;
}

TEST(PointInPoly, CrossingRule) {
  const auto sq = square(0, 0, 1, 1);
  const std::vector<Point> bow = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};  // self-crossing: even-odd
  const std::vector<Point> concave = {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};
  struct Case {
    std::vector<Point> poly;
    double x, y;
    bool in;
  } cases[] = {
      {sq, 0.5, 0.5, true},   {sq, 1.5, 0.5, false}, {sq, 0.5, 0, true},  // top edge: y < yi differs
      {sq, 0.5, 1, false},                                                // bottom edge is out
      {sq, 0, 0.5, true},     {sq, 1, 0.5, false},                         // left edge in, right out
      {bow, 0.9, 0.5, true},  {bow, 0.5, 0.1, false}, {concave, 1, 1.5, false}, {concave, 1, 0.5, true},
      {{{0, 0}, {1, 1}}, 0.5, 0.5, false},  // fewer than three points
      {{}, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pointInPolyXY(c.poly, c.x, c.y), c.in) << c.x << "," << c.y;
  }
}

TEST(LightBlocking, NameWords) {
  struct Case {
    const char* name;
    bool blocks;
  } cases[] = {
      {"TV 2", true},        {"Mirror1", true},       {"hall window", true},  {"Living-room TV", true},
      {"WINDOWS", true},     {"television", true},    {"mirrors", true},      {"windowsill", false},
      {"tvs", false},        {"Televisions", false},  {"", false},            {"wall", false},
  };
  for (const Case& c : cases) EXPECT_EQ(lightBlocking(surf(c.name, std::nullopt)), c.blocks) << c.name;
  EXPECT_TRUE(lightBlocking(surf("shelf", std::nullopt, std::nullopt, true)));
}

TEST(ExclusionMask, EmptyWhenNothingExcluded) {
  Project none = withSurfaces({surf("wall", square(0, 0, 1, 1))});
  Project thin = withSurfaces({surf("tv", std::vector<Point>{{0, 0}, {1, 1}}, std::vector<Point>{{0, 0}})});
  EXPECT_TRUE(exclusionMask(nullptr, 10, 10).empty());
  EXPECT_TRUE(exclusionMask(&none, 10, 10).empty());
  EXPECT_TRUE(exclusionMask(&thin, 10, 10).empty());
  Project tv = withSurfaces({surf("tv", square(0, 0, 1, 1))});
  EXPECT_TRUE(exclusionMask(&tv, 0, 10).empty());
  EXPECT_TRUE(exclusionMask(&tv, 10, -1).empty());
}

TEST(ExclusionMask, ExcludesPixelCentresInsideBlockingOutlines) {
  // A 10x10 view; the TV covers pixel centres 2..5 across, 0..3 down (top edge on a centre row).
  Project p = withSurfaces({
      surf("Living-room TV", square(0.2, 0.05, 0.6, 0.4)),
      surf("Televisions", square(0, 0, 1, 1)),                                  // not a blocking word
      surf("mirror", std::vector<Point>{{0, 0}}, square(0.9, 0.9, 2.0, 2.0)),   // quad used, clipped
      surf("window", square(3, 3, 4, 4)),                                       // entirely outside
  });
  auto m = exclusionMask(&p, 10, 10);
  ASSERT_EQ(m.size(), 100u);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      bool tv = x >= 2 && x <= 5 && y >= 0 && y <= 3;
      bool mirror = x == 9 && y == 9;
      EXPECT_EQ(m[y * 10 + x], !(tv || mirror)) << x << "," << y;
    }
  }
  EXPECT_EQ(excluded(m), 17u);
}

TEST(ExclusionMask, HorizontalEdgeOnPixelCentre) {
  // Top edge at y=0.25 (centre of row 2 in an 8-row view) excludes; bottom edge at 0.75 (row 6) does not.
  Project p = withSurfaces({surf("tv", square(0, 0.3125, 1, 0.8125))});
  auto m = exclusionMask(&p, 8, 8);
  ASSERT_EQ(m.size(), 64u);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(m[y * 8 + 3], !(y >= 2 && y <= 5)) << y;
}

}  // namespace
}  // namespace lw
