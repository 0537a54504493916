#include "base/letterbox.h"

#include <algorithm>
#include <limits>

namespace lw {

namespace {

// Products and differences of pixel sizes are formed in 128 bits so that no size can overflow.
using Wide = __int128;

std::int64_t clampToI64(Wide v) {
  constexpr Wide lo = std::numeric_limits<std::int64_t>::min();
  constexpr Wide hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::clamp(v, lo, hi));
}

}  // namespace

SizeI64 fitWithin(std::int64_t srcW, std::int64_t srcH, std::int64_t boxW, std::int64_t boxH) {
  if (srcW < 1 || srcH < 1 || boxW < 1 || boxH < 1) return {};
  Wide w = boxW;
  Wide h = Wide(srcH) * boxW / srcW;
  if (h > boxH) {
    w = Wide(srcW) * boxH / srcH;
    h = boxH;
  }
  // Both now lie within the box (w <= boxW because h > boxH above), so they fit in 64 bits.
  return {std::max<std::int64_t>(1, clampToI64(w)), std::max<std::int64_t>(1, clampToI64(h))};
}

RectI64 fitRectXY(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int64_t srcW,
                  std::int64_t srcH) {
  const Wide bw = Wide(right) - left;
  const Wide bh = Wide(bottom) - top;
  const SizeI64 s = fitWithin(srcW, srcH, clampToI64(bw), clampToI64(bh));
  return {clampToI64(left + (bw - s.w) / 2), clampToI64(top + (bh - s.h) / 2), s.w, s.h};
}

}  // namespace lw
