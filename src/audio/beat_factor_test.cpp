#include "audio/beat_factor.h"

#include <gtest/gtest.h>

#include <limits>

namespace lw {
namespace {

TEST(BeatFactor, SettingTextsAndClamp) {
  EXPECT_DOUBLE_EQ(beatSensFactor("hot"), 1.1);
  EXPECT_DOUBLE_EQ(beatSensFactor("calm"), 2.2);
  EXPECT_DOUBLE_EQ(beatSensFactor("Hot"), 1.45);
  EXPECT_DOUBLE_EQ(beatSensFactor(""), 1.45);
  const struct {
    double in, want;
  } cases[] = {{1.1, 1.1}, {0.2, 1.05}, {9, 2.6}, {std::numeric_limits<double>::quiet_NaN(), 1.45},
               {std::numeric_limits<double>::infinity(), 1.45}};
  for (const auto& c : cases) {
    setBeatFactor(c.in);
    EXPECT_DOUBLE_EQ(beatFactor(), c.want) << c.in;
  }
  setBeatFactor(1.45);
}

}  // namespace
}  // namespace lw
