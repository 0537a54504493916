#include "scan/lit_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw {
namespace {

const std::vector<Point> kHull = {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}};

Project withLit(double frac, std::vector<Point> hull, std::string cam, std::string camid, Size2 res) {
  Project p;
  p.litarea = LitAreaRef{std::move(hull), 1700000000, frac, std::move(cam), std::move(camid), res};
  return p;
}

TEST(LitArea, HullBoundToTheCameraInUse) {
  const std::map<std::string, std::string> aliases = {{"usb-old", "usb-new"}};
  struct Case {
    std::string name;
    Project p;
    std::string cam, camid;
    int w, h;
    bool bound;
  };
  const Case cases[] = {
      {"frac 0.049 reads as absent", withLit(0.049, kHull, "Cam A", "usb-1", {}), "Cam A", "usb-1", 0, 0, false},
      {"frac 0.05 reads as present", withLit(0.05, kHull, "Cam A", "usb-1", {}), "Cam A", "usb-1", 0, 0, true},
      {"a 2-point hull reads as absent", withLit(0.5, {{0, 0}, {1, 1}}, "Cam A", "", {}), "Cam A", "", 0, 0, false},
      {"aliased identity, any name and size", withLit(0.5, kHull, "Cam A", "usb-old", {1920, 1080}), "Other",
       "usb-new", 640, 480, true},
      {"different identity", withLit(0.5, kHull, "Cam A", "usb-1", {}), "Cam A", "usb-2", 0, 0, false},
      {"identity unknown here: name and size decide", withLit(0.5, kHull, "Cam A", "usb-1", {1920, 1080}),
       "1: Cam A", "", 1920, 1080, true},
      {"same name, another resolution", withLit(0.5, kHull, "Cam A", "", {1920, 1080}), "Cam A", "", 1280, 720,
       false},
      {"same name, stored size unknown", withLit(0.5, kHull, "Cam A", "", {0, 0}), "Cam A", "", 1280, 720, true},
      {"another name", withLit(0.5, kHull, "Cam A", "", {}), "Cam B", "", 0, 0, false},
      {"unknown origin binds to nothing", withLit(0.5, kHull, "", "", {}), "Cam A", "usb-1", 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(litHullBound(&c.p, c.cam, c.camid, aliases, c.w, c.h).has_value(), c.bound) << c.name;
  }
  EXPECT_FALSE(litHullBound(nullptr, "Cam A", "", aliases, 0, 0).has_value());
}

TEST(LitArea, FlagsAndDepthClip) {
  // Centre outside, one point inside: outside by its centre, not wholly outside.
  const std::vector<Point> straddling = {{0.7, 0.7}, {0.99, 0.7}, {0.99, 0.99}, {0.7, 0.99}};
  EXPECT_TRUE(litCentroidOutside(kHull, straddling));
  EXPECT_FALSE(litFullyOutside(kHull, straddling));
  EXPECT_TRUE(litFullyOutside(kHull, std::vector<Point>{{0.85, 0.85}, {0.95, 0.85}, {0.9, 0.95}}));

  Project p = withLit(0.5, kHull, "Cam A", "", {});
  Surface inside, outside, occluder;
  inside.poly = std::vector<Point>{{0.3, 0.3}, {0.4, 0.3}, {0.4, 0.4}};
  outside.poly = straddling;
  occluder.poly = straddling;
  occluder.occluder = true;
  p.surfaces = std::vector<Surface>{inside, outside, occluder};
  EXPECT_EQ(applyLitFlags(p), 1);
  EXPECT_TRUE((*p.surfaces)[1].outside_lit);
  EXPECT_FALSE((*p.surfaces)[2].outside_lit);
  p.litarea->hull = std::vector<Point>{{0, 0}, {1, 1}};
  EXPECT_EQ(applyLitFlags(p), 0);
  EXPECT_FALSE((*p.surfaces)[1].outside_lit);

  // 4 x 2 cells; the hull covers the left half. Cells of 0 or less stay and are not counted.
  std::vector<float> grid = {1, 1, 1, 0, 1, 1, -1, 2};
  const std::vector<Point> left = {{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}};
  EXPECT_EQ(litClipDepthGrid(grid, 4, 2, left), 2);
  EXPECT_EQ(grid, (std::vector<float>{1, 1, 0, 0, 1, 1, -1, 0}));
  EXPECT_EQ(litClipDepthGrid(grid, 3, 2, left), 0);
}

TEST(LitArea, AddedSurfaceTakesAFreeIdAndPlaysInEveryScene) {
  Project p;
  p.surfaces = std::vector<Surface>(3);
  const char* ids[] = {"sf1", "sf3", "sf4"};  // sf2 was deleted
  for (int i = 0; i < 3; ++i) (*p.surfaces)[static_cast<std::size_t>(i)].id = ids[i];
  p.scenes = std::vector<Scene>(2);
  const std::array<Point, 4> corners = {{{0.2, 0.2}, {0.8, 0.25}, {0.78, 0.8}, {0.22, 0.75}}};
  EXPECT_EQ(addLitSurface(p, corners), "sf2");
  const Surface& s = p.surfaces->back();
  EXPECT_EQ(s.id, "sf2");
  EXPECT_EQ(s.name, "Lit area (plain image analysis, no AI)");
  EXPECT_EQ(s.cls, "wall");
  EXPECT_EQ(s.feather, 2);
  EXPECT_EQ(*s.poly, std::vector<Point>(corners.begin(), corners.end()));
  EXPECT_EQ(s.quad, s.poly);
  for (const Scene& sc : *p.scenes) {
    ASSERT_TRUE(sc.assign.has_value());
    EXPECT_EQ(sc.assign->at("sf2").type, "fx");
    EXPECT_EQ(sc.assign->at("sf2").id, "m-spectral");
  }
  EXPECT_EQ(addLitSurface(p, corners), "sf5");  // four surfaces now, sf5 free
}

}  // namespace
}  // namespace lw
