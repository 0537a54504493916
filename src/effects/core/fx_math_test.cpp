#include "effects/core/fx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/checked_cast.h"
#include "base/math_constants.h"

namespace lw {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FxMath, TablesHoldTheirDefiningValues) {
  for (int i : {0, 1, 1000, 2048, 4096, 6144, 8191, 8192}) {
    EXPECT_EQ(sinTable[i], std::sin((i * 6.283185307179586) * (1.0 / 8192))) << i;
    EXPECT_EQ(expTable[i], std::exp((i * 24.0) * (1.0 / 8192) - 16)) << i;
  }
  for (int i : {0, 1, 777, 1024, 2047, 2048}) {
    EXPECT_EQ(pow16Table[i], std::pow(i * (1.0 / 2048), 1.6)) << i;
    EXPECT_EQ(pow07Table[i], std::pow(i * (1.0 / 2048), 0.7)) << i;
  }
  EXPECT_EQ(pow16Table[0], 0.0);
  EXPECT_EQ(pow07Table[2048], 1.0);
  EXPECT_EQ(powLUTof(1.6), pow16Table);
}

TEST(FxMath, SineReadsTheNearestEntryAndWraps) {
  struct Case {
    double x, want;
  } cases[] = {
      {0, 0},
      {kPi / 2, 1},
      {-kPi / 2, -1},
      {kPi / 2 + 1e-9, 1},                     // within half a step of entry 2048
      {2 * kPi - 1e-9, 0},                     // within half a step of the full turn: entry 0, not 8192
      {-1e-9, 0},
      {kNaN, 0},
      {kInf, 0},
      {-kInf, 0},
      {1e300, 0},                              // fraction of a turn is 0
      {3 * kPi / 4, sinTable[3072]},
  };
  for (const Case& c : cases) EXPECT_EQ(fsin(c.x), c.want) << c.x;
  EXPECT_EQ(fcos(0), 1.0);
  EXPECT_EQ(fcos(kPi), fsin(kPi + 1.5707963267948966));
}

TEST(FxMath, PowerCurvesClampAndInterpolate) {
  struct Case {
    double x, p16, p07;
  } cases[] = {
      {0, 0, 0},
      {1, 1, 1},
      {-3, 0, 0},
      {7, 1, 1},
      {0.5, pow16Table[1024], pow07Table[1024]},
      {kNaN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pow16(c.x), c.p16) << c.x;
    EXPECT_EQ(pow07(c.x), c.p07) << c.x;
  }
  // Between entries the curve interpolates linearly.
  double s = 0.3 * 2048;
  int i = static_cast<int>(s);
  EXPECT_EQ(pow16(0.3), pow16Table[i] + (s - i) * (pow16Table[i + 1] - pow16Table[i]));
}

TEST(FxMath, HashUsesTheLow32BitsAndSpansZeroToOne) {
  EXPECT_EQ(hash2(0, 0), 0.0);
  const std::int64_t two32 = std::int64_t{1} << 32;
  for (std::int64_t x : {1, -7, 123456789}) {
    EXPECT_EQ(hash2(x, 5), hash2(x + two32, 5));
    EXPECT_EQ(hash2(5, x), hash2(5, x - two32));
  }
  // A value computed by hand: h = 374761393 + 668265263*2 (mod 2^32), then the mixing steps.
  std::uint32_t h = 374761393u * 1u + 668265263u * 2u;
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  EXPECT_EQ(hash2(1, 2), (h & 0xFFFFFF) / 16777216.0);
  for (int i = -50; i < 50; ++i) {
    double v = hash2(i, i * 31);
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1 - 1.0 / 16777216);
  }
}

TEST(FxMath, NoiseMatchesHashAtLatticePointsAndIsContinuous) {
  for (int x = -3; x <= 3; ++x) {
    for (int y = -3; y <= 3; ++y) EXPECT_EQ(vnoise(x, y), hash2(x, y));
  }
  for (double y : {0.25, 1.5, -2.75}) {
    EXPECT_NEAR(vnoise(2 - 1e-12, y), vnoise(2, y), 1e-9);
    EXPECT_NEAR(vnoise(y, -1 - 1e-12), vnoise(y, -1), 1e-9);
  }
  // Lattice coordinates at the ends of the integer range must neither trap nor leave 0..1.
  for (double x : {1e30, -1e30, kInf, kNaN}) {
    double n = vnoise(x, 0.5);
    if (!std::isnan(x) && std::isfinite(x)) EXPECT_TRUE(n >= 0 && n <= 1) << x;
  }
  EXPECT_EQ(fbm(0, 0), 0.0);
  double f = fbm(0.37, 4.2);
  EXPECT_EQ(f, vnoise(0.37, 4.2) * 0.5 + vnoise(0.37 * 2.03, 4.2 * 2.03) * 0.25 +
                   vnoise(0.37 * 4.1, 4.2 * 4.1) * 0.125 + vnoise(0.37 * 8.3, 4.2 * 8.3) * 0.0625);
  EXPECT_LE(f, 0.9375);
}

TEST(FxMath, ClampSmoothAndEase) {
  EXPECT_EQ(clamp01(-0.1), 0.0);
  EXPECT_EQ(clamp01(1.1), 1.0);
  EXPECT_EQ(clamp01(0.25), 0.25);
  EXPECT_TRUE(std::isnan(clamp01(kNaN)));

  EXPECT_EQ(smooth(0, 1, 0.5), 0.5);
  EXPECT_EQ(smooth(1, 0, 0.25), smooth(0, 1, 0.75));  // reversed edges fall instead of rise
  EXPECT_EQ(smooth(0.5, 0.5, 0.7), 1.0);
  EXPECT_EQ(smooth(0.5, 0.5, 0.3), 0.0);
  EXPECT_FALSE(std::isnan(smooth(0.5, 0.5, 0.5)));

  EXPECT_EQ(easeInOutCubic(0.5), 0.5);
  EXPECT_EQ(easeInOutCubic(0.25), 0.25 * (4 * 0.25 * 0.25));
  EXPECT_EQ(easeInOutCubic(-2), 0.0);
  EXPECT_EQ(easeInOutCubic(3), 1.0);
}

TEST(FxMath, ColourMixAndScaleDoNotClamp) {
  rgb a{0.2f, 0.4f, 1.0f}, b{1.0f, 0.0f, 0.5f};
  EXPECT_EQ(a.mix(b, 0.5f), (rgb{0.2f + (1.0f - 0.2f) * 0.5f, 0.4f + (0.0f - 0.4f) * 0.5f, 1.0f + (0.5f - 1.0f) * 0.5f}));
  EXPECT_EQ(a.mix(b, 2.0f).b, 0.0f);
  EXPECT_EQ(a.mix(b, -1.0f).b, 1.5f);
  EXPECT_EQ(a.scale(3).b, 3.0f);
}

TEST(FxMath, ParseHex) {
  const rgb def{0.1f, 0.2f, 0.3f};
  struct Case {
    const char* text;
    rgb want;
  } cases[] = {
      {"  #FFF \t", {1, 1, 1}},
      {"#ff8000", {1, 128 / 255.0f, 0}},
      {"0a0B0c", {10 / 255.0f, 11 / 255.0f, 12 / 255.0f}},
      {"abc", {0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f}},
      {"", def},
      {"#", def},
      {"#12345", def},
      {"#12345g", def},
      {"##123456", def},
      {"+12345", def},
      {"0x1234", def},
      {"# 123456", def},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHex(c.text, def), c.want) << c.text;
}

TEST(FxMath, FastExp) {
  EXPECT_EQ(fexp(-16.5), 0.0);
  EXPECT_EQ(fexp(9), std::exp(9.0));
  EXPECT_EQ(fexp(-16), expTable[0]);
  EXPECT_EQ(fexp(8), expTable[8192]);
  EXPECT_NEAR(fexp(0), 1.0, 1e-4);
  EXPECT_NEAR(fexp(-3.3), std::exp(-3.3), 1e-4);
  EXPECT_TRUE(std::isnan(fexp(kNaN)));
}

TEST(CheckedCast, NaNAndOutOfRangeAreDefined) {
  EXPECT_EQ(truncToI64(kNaN), 0);
  EXPECT_EQ(truncToI64(kInf), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(truncToI64(-kInf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(truncToI64(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(truncToI64(-2.7), -2);
  EXPECT_EQ(floorToI64(-2.2), -3);
  EXPECT_EQ(wrapAddI64(std::numeric_limits<std::int64_t>::max(), 1), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(wrapMulI64(std::numeric_limits<std::int64_t>::max(), 31), std::numeric_limits<std::int64_t>::max() - 30);
  EXPECT_EQ(wrapMulI64(-7, 13), -91);
}

}  // namespace
}  // namespace lw
