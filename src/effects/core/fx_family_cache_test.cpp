#include "effects/core/fx_family_cache.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

// One build per key while the key is held; the oldest key goes first when the cache is full, and whoever
// still holds its value keeps it.
TEST(FamilyCache, BuildsOncePerKeyAndForgetsTheOldestFirst) {
  FamilyCache<int, int> cache(2);
  int builds = 0;
  auto make = [&](int k) {
    ++builds;
    return std::make_shared<const int>(k * 10);
  };
  const std::shared_ptr<const int> a = cache.get(1, make);
  EXPECT_EQ(cache.get(1, make), a);
  EXPECT_EQ(builds, 1);
  cache.get(2, make);
  cache.get(3, make);  // forgets 1
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(*a, 10);  // still held here
  EXPECT_NE(cache.get(1, make), a);
  EXPECT_EQ(builds, 4);
  cache.get(3, make);  // 3 was kept, 2 went for 1
  EXPECT_EQ(builds, 4);
}

}  // namespace
}  // namespace lw
