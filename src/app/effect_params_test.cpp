#include <gtest/gtest.h>

#include "app/neighbour_services.h"

namespace lw {
namespace {

TEST(EffectParams, PresetTablesFillTheAssignment) {
  struct Case {
    int speed, size, inten, angle;
    bool reverse;
    double wantSpeed, wantScale, wantInten, wantAngle;
  };
  const Case cases[] = {
      {2, 3, 1, 4, true, 0.75, 2.4, 0.7, 180},
      {0, 0, 0, 0, false, 1, 1, 1, 0},
      {1, 1, 2, 7, false, 0.5, 0.6, 0.4, 315},
      {3, 2, 2, 1, true, 1.5, 1.6, 0.4, 45},
      // Outside a table: its first, neutral value.
      {-1, -1, -1, -1, false, 1, 1, 1, 0},
      {4, 4, 3, 8, false, 1, 1, 1, 0},
      {1 << 30, -(1 << 30), 99, 100, true, 1, 1, 1, 0},
  };
  Assign base;
  base.type = "fx";
  base.id = "m-fire";
  base.c1 = "#ff8800";
  base.c2 = "#220000";
  base.fit = "cover";
  base.src = MediaSrc{};
  base.src->url = "clip.mp4";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << "," << c.size << "," << c.inten << "," << c.angle);
    Assign a = effectParams(c.speed, c.size, c.inten, c.angle, c.reverse, base);
    EXPECT_EQ(a.speed, c.wantSpeed);
    EXPECT_EQ(a.scale, c.wantScale);
    EXPECT_EQ(a.inten, c.wantInten);
    EXPECT_EQ(a.angle, c.wantAngle);
    EXPECT_EQ(a.reverse, c.reverse);
    EXPECT_EQ(a.id, "m-fire");
    EXPECT_EQ(a.c1, "#ff8800");
    EXPECT_EQ(a.c2, "#220000");
    EXPECT_EQ(a.fit, "cover");
    ASSERT_TRUE(a.src.has_value());
    EXPECT_EQ(a.src->url, "clip.mp4");
  }
}

}  // namespace
}  // namespace lw
