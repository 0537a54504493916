// Colour conversion of planar 8-bit YCbCr pictures into RGBA: the video conversion (limited range, shrunk
// by a whole-number step to at most 960 pixels wide) and the full-range JPEG conversion.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "media/picture_decode.h"

namespace lw {

class RowDispatcher;

enum class ChromaSubsampling { k444, k422, k420, k440, k411, k410 };

// A view of a planar YCbCr picture: w x h luma samples, each plane starting at its first sample with its
// own row stride. The planes belong to whoever made the view.
struct YCbCrView {
  int w = 0, h = 0;
  const std::uint8_t* y = nullptr;
  const std::uint8_t* cb = nullptr;
  const std::uint8_t* cr = nullptr;
  std::ptrdiff_t yStride = 0, cStride = 0;
  ChromaSubsampling subsampling = ChromaSubsampling::k420;
};

inline constexpr int kVideoMaxWidth = 960;

// A signed value bounded to a byte.
constexpr std::uint8_t clamp8(std::int32_t v) {
  return static_cast<std::uint8_t>(std::min(std::max(v, 0), 255));  // min/max: no branch per pixel
}

// The smallest whole step s >= 1 for which width / s is at most 960.
constexpr int videoStep(int width) { return width <= kVideoMaxWidth ? 1 : width / (kVideoMaxWidth + 1) + 1; }

// Converts a 4:2:0 limited-range picture into dst, (w/s) x (h/s) for the step s; dst keeps its buffer when
// it already has that size. BT.709 for 720 lines or more, BT.601 below. Pictures of 128 output rows or
// more are split over the row pool (the shared one when pool is null); the result equals a conversion on
// one thread.
void ycbcrToRGBA(const YCbCrView& src, RGBAPicture& dst, RowDispatcher* pool = nullptr);

// One limited-range BT.601 sample to blue, green, red, with the video conversion's integer matrix (the
// one UVC cameras use for YUYV and NV12).
void ycbcr601ToBGR(int y, int cb, int cr, std::uint8_t* bgr);

// Fills dst, which must have the picture's size, from a full-range (JFIF) picture, 4:4:4 or subsampled by
// two in either direction. Other sizes or subsamplings are refused and dst is left alone.
Status ycbcrFullRGBA(const YCbCrView& src, RGBAPicture& dst);

}  // namespace lw
