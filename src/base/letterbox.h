// Whole-pixel letterboxing: the largest size of a picture's aspect inside a box, and where it sits when
// centred in the box.
#pragma once

#include <cstdint>

namespace lw {

struct SizeI64 {
  std::int64_t w = 0;
  std::int64_t h = 0;
  bool operator==(const SizeI64&) const = default;
};

struct RectI64 {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t w = 0;
  std::int64_t h = 0;
  bool operator==(const RectI64&) const = default;
};

// The largest (w, h) of the source's aspect inside the box, each at least 1, computed with truncating
// integer division; (0, 0) when any argument is below 1.
SizeI64 fitWithin(std::int64_t srcW, std::int64_t srcH, std::int64_t boxW, std::int64_t boxH);

// fitWithin centred in the box (left, top)-(right, bottom); an odd spare pixel goes to the right and
// bottom margins.
RectI64 fitRectXY(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t srcW,
                  std::int64_t srcH);

}  // namespace lw
