#include "render/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lw {
namespace {

// Cleared to the last byte, for frames of many bands, of a short last band and of less than one band.
TEST(Frame, ClearReachesEveryByte) {
  for (const auto [w, h] : {std::pair<std::int64_t, std::int64_t>{1920, 1080}, {1000, 77}, {5, 3}, {0, 0}}) {
    Frame f = newFrame(w, h);
    std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{0xA5});
    clearFrame(f);
    EXPECT_EQ(std::count(f.Pix.begin(), f.Pix.end(), std::uint8_t{0}), static_cast<std::ptrdiff_t>(f.Pix.size()))
        << w << "x" << h;
  }
}

}  // namespace
}  // namespace lw
