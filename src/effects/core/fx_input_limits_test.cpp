#include "effects/core/fx_input_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lw {
namespace {

TEST(FxInputLimits, FiniteValuesPassAndBadOnesBecomeHarmless) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    double (*fn)(double);
    double in, want;
  };
  const Case cases[] = {
      {fxSaneCoord, 0.37, 0.37},      {fxSaneCoord, -2.5, -2.5},   {fxSaneCoord, nan, 0},
      {fxSaneCoord, inf, 0},          {fxSaneCoord, 1e300, 1e4},   {fxSaneCoord, -1e300, -1e4},
      {fxSaneSpeed, -2, -2},          {fxSaneSpeed, nan, 0},       {fxSaneSpeed, 1e300, 1e3},
      {fxSaneScale, 0.25, 0.25},      {fxSaneScale, -inf, 1},      {fxSaneScale, -1e300, -1e4},
      {fxSaneInten, 0.8, 0.8},        {fxSaneInten, nan, 0},       {fxSaneInten, inf, 0},
      {fxSaneAspect, 16.0 / 9, 16.0 / 9}, {fxSaneAspect, nan, 1},  {fxSaneAspect, 1e300, 1e4},
      {fxSaneTime, 12345.678, 12345.678}, {fxSaneTime, -3.5, -3.5}, {fxSaneTime, nan, 0},
      {fxSaneTime, -inf, 0},          {fxSaneTime, 1e8 + 2.5, 2.5}, {fxSaneTime, -(1e8 + 2.5), -2.5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.want) << c.in;
  // A huge time wraps into range instead of overflowing the effects' lattice arithmetic.
  EXPECT_LT(std::fabs(fxSaneTime(1e300)), kFxTimeWrap);
  EXPECT_EQ(fxSaneColour(rgb{0.5f, std::nanf(""), -1e30f}), (rgb{0.5f, 0, -kFxColourLimit}));
  EXPECT_EQ(fxSaneColour(rgb{1, std::numeric_limits<float>::infinity(), 0}), (rgb{1, 0, 0}));
}

// The routers' fast path skips the checks only when every input is already within its limits.
TEST(FxInputLimits, WithinLimitsFailsOnAnyBadInput) {
  const rgb c{1, 0.5f, 0.2f};
  EXPECT_TRUE(fxInputsWithinLimits(0.3, 0.7, 12.5, c, c, -2, 1.5, 0.8, 16.0 / 9));
  for (double b : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300}) {
    EXPECT_FALSE(fxInputsWithinLimits(b, 0.7, 12.5, c, c, 1, 1, 1, 1));
    EXPECT_FALSE(fxInputsWithinLimits(0.3, 0.7, b, c, c, 1, 1, 1, 1));
    EXPECT_FALSE(fxInputsWithinLimits(0.3, 0.7, 12.5, c, c, 1, 1, 1, b));
  }
  for (float b : {std::nanf(""), std::numeric_limits<float>::infinity(), -3e38f}) {
    EXPECT_FALSE(fxInputsWithinLimits(0.3, 0.7, 12.5, c, rgb{b, 0, 0}, 1, 1, 1, 1));
  }
}

}  // namespace
}  // namespace lw
