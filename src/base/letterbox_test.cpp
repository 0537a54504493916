#include "base/letterbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace lw {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(Letterbox, FitWithin) {
  struct Case {
    std::int64_t sw, sh, bw, bh;
    SizeI64 want;
  };
  const Case cases[] = {
      {1920, 1080, 140, 84, {140, 78}},  // wide source: full width, height truncated
      {1080, 1920, 140, 84, {47, 84}},   // tall source: full height
      {0, 1080, 140, 84, {0, 0}},
      {1920, -1, 140, 84, {0, 0}},
      {1920, 1080, 0, 84, {0, 0}},
      {1920, 1080, 140, -5, {0, 0}},
      {10000, 1, 50, 50, {50, 1}},       // a sliver keeps one pixel
      {1, 10000, 50, 50, {1, 50}},
      {kMax, kMax, kMax, 3, {3, 3}},     // products that would overflow 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitWithin(c.sw, c.sh, c.bw, c.bh), c.want) << c.sw << "x" << c.sh << " in " << c.bw << "x" << c.bh;
  }
}

TEST(Letterbox, FitRectXY) {
  struct Case {
    std::int64_t l, t, r, b, sw, sh;
    RectI64 want;
  };
  const Case cases[] = {
      {0, 0, 100, 51, 2, 1, {0, 0, 100, 50}},      // the odd pixel goes to the bottom margin
      {10, 10, 110, 110, 2, 1, {10, 35, 100, 50}},
      {0, 0, 51, 100, 1, 2, {0, 0, 50, 100}},      // and to the right margin
      {-50, -20, 50, 20, 1, 1, {-20, -20, 40, 40}},
      {0, 0, 0, 100, 1, 1, {0, 50, 0, 0}},         // an empty box
      {-kMax, 0, kMax, 10, 1, 1, {-5, 0, 10, 10}}, // a box wider than 64 bits can count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitRectXY(c.l, c.t, c.r, c.b, c.sw, c.sh), c.want) << c.l << "," << c.t << "," << c.r << "," << c.b;
  }
}

}  // namespace
}  // namespace lw
