#include "project/custom_objects.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(CustomObjects, SnapshotDropsMeasurementsAndRoundTrips) {
  Project p;
  p.scene = {640, 480};
  Surface s;
  s.id = "a";
  s.cls = "door";
  s.parent = "b";
  s.poly = std::vector<Point>{{0.1, 0.2}, {0.3, 0.4}, {0.5, 0.25}};
  s.cal = SurfCal{std::vector<Pair>{Pair{}}};
  s.depth = DepthStats{1, 2, 3};
  s.mask = MaskPic{};
  s.rings = {MaskRing{}};
  s.scene_corr = Mat9{1, 0, 0, 0, 1, 0, 0, 0, 1};
  p.surfaces = std::vector<Surface>{s};

  auto set = snapshotCustomObjects(p);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Version, 1);
  EXPECT_EQ(set->Scene, (Size2{640, 480}));
  const Surface& o = set->Objects->at(0);
  EXPECT_FALSE(o.cal || o.depth || o.mask || !o.rings.empty());
  EXPECT_EQ(o.parent, "b");
  EXPECT_TRUE(o.scene_corr.has_value());
  EXPECT_TRUE(p.surfaces->at(0).cal.has_value());  // the project itself is untouched

  auto text = encodeCustomObjectSet(*set);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with(R"({"Version":1,"Scene":[640,480],"Objects":[{)")) << *text;
  auto back = decodeCustomObjectSet(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*encodeCustomObjectSet(*back), *text);
  EXPECT_EQ(*encodeCustomObjectSet(*back, 1), *encodeCustomObjectSet(*set, 1));

  for (const char* bad : {"[]", R"({"Version": "one"})", R"({"Objects": [{"poly": "x"}]})", "{"}) {
    EXPECT_FALSE(decodeCustomObjectSet(bad)) << bad;
  }
}

}  // namespace
}  // namespace lw
