#include "effects/builtin/modern_trims.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/builtin/modern_shade.h"
#include "effects/core/fx_perim.h"

namespace lw {
namespace {

TEST(FrameTrims, Shapes) {
  EXPECT_DOUBLE_EQ(frameGlint(0.25, 5), 1.0);
  EXPECT_EQ(frameProfile(-0.01), 0.0);
  EXPECT_EQ(frameProfile(1.01), 0.0);
  EXPECT_GT(frameProfile(0.5), 0.5);
  // Perimeter: ties go top, right, bottom; positions run clockwise from the top-left corner.
  struct Case {
    double u, v, aspect, d, pos;
  };
  const Case cases[] = {
      {0.5, 0.0, 1, 0, 0.5 / 4},      {1.0, 0.5, 1, 0, 1.5 / 4},   {0.5, 1.0, 1, 0, 2.5 / 4},
      {0.0, 0.5, 1, 0, 3.5 / 4},      {0.5, 0.5, 1, 0.5, 0.5 / 4}, {0.5, 0.05, 2, 0.05, 1.0 / 6},
      {0.05, 0.5, 0.1, 0.05, 3.5 / 4},  // aspect below 0.2 counts as 1
  };
  for (const Case& c : cases) {
    fxPerim p = perimPos(c.u, c.v, c.aspect);
    EXPECT_NEAR(p.d, c.d, 1e-12) << c.u << "," << c.v;
    EXPECT_NEAR(p.pos, c.pos, 1e-12) << c.u << "," << c.v;
  }
}

TEST(FrameTrims, Painters) {
  // The mirror's glass stays black; only the mirror border may paint an occluder.
  EXPECT_EQ(mirrorBorderPixel(0.5, 0.5, 1, 1, 1), (rgb{}));
  EXPECT_TRUE(fxOccluderSafe("m-mirrorframe"));
  EXPECT_FALSE(fxOccluderSafe("m-frame"));
  // d exactly 0.085 is moulding; d 0.09 the shadow lip at s = 0.75.
  double s = 1 - (0.09 - 0.085) / 0.02;
  rgb lip = pictureFramePixel(0.5, 0.09, 0, 1, 1);
  EXPECT_NEAR(s, 0.75, 1e-12);
  EXPECT_EQ(lip, tone(0.05 * s, 0.04 * s, 0.03 * s));
  rgb moulding = pictureFramePixel(0.5, 0.085, 0, 1, 1);
  EXPECT_GT(moulding.r, lip.r);
  // The door leaf at (0.5, 0.27) on a square surface lies in the upper panel: darker than the plain leaf.
  rgb panel = doorTrimPixel(0.5, 0.27, 0, 1, 1), leaf = doorTrimPixel(0.5, 0.5, 0, 1, 1);
  EXPECT_LT(panel.r, leaf.r);
  // The power light pulses red at the bottom centre.
  rgb led = tvBezelPixel(0.5, 0.9775, 0.5, 1.6, 1);
  EXPECT_EQ(led, tone(0.5 * 0.6, 0.06 * 0.6, 0.05 * 0.6));
  // Every painter stays finite and in range, also off the surface and on degenerate aspects.
  using Painter = rgb (*)(double, double, double, double, double);
  for (Painter p : {pictureFramePixel, mirrorBorderPixel, windowSashPixel, doorTrimPixel, tvBezelPixel}) {
    for (double aspect : {0.1, 1.0, 1.78, 0.0}) {
      for (double u : {-0.2, 0.0, 0.3, 1.0, 1.2}) {
        for (double v : {-0.1, 0.0, 0.5, 0.99, 1.3}) {
          rgb c = p(u, v, 7.5, aspect, 1);
          for (float ch : {c.r, c.g, c.b}) EXPECT_TRUE(ch >= 0 && ch <= 1) << u << " " << v << " " << aspect;
        }
      }
    }
  }
}

TEST(FrameTrims, LookByKind) {
  auto pic = frameLookByKind("picture");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->id, "m-smartframe");
  EXPECT_EQ(pic->c1, "#c9962e");
  EXPECT_EQ(frameLookByKind("tv")->id, "m-tvbezel");
  EXPECT_FALSE(frameLookByKind("Picture"));
  EXPECT_FALSE(frameLookByKind(""));
}

}  // namespace
}  // namespace lw
