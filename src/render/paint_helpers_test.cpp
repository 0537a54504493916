#include "render/paint_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media/picture_decode.h"

namespace lw {
namespace {

TEST(PaintHelpers, FallbacksAndClamps) {
  const double nan = std::nan("");
  EXPECT_EQ(nz(0, 1), 1);
  EXPECT_EQ(nz(-0.0, 1), 1);
  EXPECT_EQ(nz(0.5, 1), 0.5);
  EXPECT_TRUE(std::isnan(nz(nan, 1)));
  EXPECT_EQ(clampf(-3), 0);
  EXPECT_EQ(clampf(300), 255);
  EXPECT_EQ(clampf(12.7f), 12.7f);
  EXPECT_TRUE(std::isnan(clampf(std::nanf(""))));
}

TEST(PaintHelpers, Blend) {
  struct Case {
    int old;
    float c, k, a;
    int want;
  } cases[] = {
      {200, 1, 1, 1, 255},   {200, 0, 0, 0, 200},     {200, 0.5f, 1, 1, 127}, {100, 0.5f, 0.5f, 0.5f, 113},
      {250, 1, 1, 0, 255},   {10, 2, 1, 1, 255},       // a channel above 1 saturates
      {10, std::nanf(""), 1, 1, 0},                    // NaN colour writes 0
      {200, 0, 0, 2, 0},                               // an opacity above 1 never wraps below 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blend(static_cast<unsigned char>(c.old), c.c, c.k, c.a), c.want) << c.old << " " << c.c;
  }
}

TEST(PaintHelpers, CoverFitAndRotation) {
  RGBAPicture pic;
  pic.w = 400;
  pic.h = 200;
  EXPECT_DOUBLE_EQ(coverU(0, 1, pic, "cover", true), 0.25);
  EXPECT_DOUBLE_EQ(coverU(1, 1, pic, "", true), 0.75);
  EXPECT_DOUBLE_EQ(coverU(0.3, 1, pic, "photo", false), 0.3);
  EXPECT_DOUBLE_EQ(coverU(0.3, 4, pic, "cover", true), 0.3);
  EXPECT_DOUBLE_EQ(coverU(0, 4, pic, "cover", false), 0.25);
  for (double x : {-0.5, 0.0, 0.3, 1.7}) {
    EXPECT_EQ(coverU(x, 4, pic, "stretch", true), x);
    EXPECT_EQ(coverU(x, 1, pic, "stretch", false), x);
  }
  EXPECT_EQ(coverU(0.3, std::nan(""), pic, "cover", false), 0.3);  // a NaN aspect takes the second branch

  const AngleTerms q = angleTerms(90);
  EXPECT_EQ(q.s, 1);
  EXPECT_LT(std::fabs(q.c), 1e-16);
  for (double d : {0.0, std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    const AngleTerms z = angleTerms(d);
    EXPECT_EQ(z.s, 0);
    EXPECT_EQ(z.c, 1);
  }
  const UV r = rotateUV(1, 0.5, 2, 1, 0);
  EXPECT_DOUBLE_EQ(r.u, 0.5);
  EXPECT_DOUBLE_EQ(r.v, 1.5);
}

}  // namespace
}  // namespace lw
