#include "effects/core/fx_shared_state.h"

#include <gtest/gtest.h>

#include <ctime>

namespace lw {
namespace {

TEST(FxSharedState, FixedValues) {
  EXPECT_EQ(kPixelFrameCacheBytes, 256u * 1024 * 1024);
  std::time_t t = std::chrono::system_clock::to_time_t(storyEpoch());
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year, 126);
  EXPECT_EQ(local.tm_mon, 0);
  EXPECT_EQ(local.tm_mday, 1);
  EXPECT_EQ(local.tm_hour, 0);
  EXPECT_EQ(local.tm_min, 0);
}

}  // namespace
}  // namespace lw
