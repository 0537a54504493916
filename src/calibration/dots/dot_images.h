// Picture arithmetic the dot measurements share: the smoothed positive difference of a lit and a dark
// camera picture, and the coarse 16 x 16 fingerprint of the rig's pose taken from such a difference.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "calibration/scan/pattern_protocol.h"

namespace lw {

// Pictures larger than this many samples on a side are refused.
inline constexpr int kMaxDiffSide = 8192;

// max(b − a, 0) per pixel smoothed by 1 2 1 / 2 4 2 / 1 2 1 over 16, the one-pixel border 0; an empty
// picture when the sizes differ, a picture is empty or a side is above kMaxDiffSide.
gray32 diffImg(const gray32& a, const gray32& b);

// The means of 16 x 16 blocks (block (i, j) covers rows H·i/16 .. H·(i+1)/16 − 1 and the columns
// likewise), clamped to 0..255 and rounded half up, at 16·i + j; none for an empty picture. A block with
// no pixel (a picture under 16 pixels on a side) is 0.
std::optional<std::array<std::uint8_t, 256>> poseFingerprint(const gray32& g);

}  // namespace lw
