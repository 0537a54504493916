#include "show/transitions.h"

#include <cmath>

namespace lw {

namespace {

std::uint8_t lerp8(std::uint8_t a, std::uint8_t b, std::uint32_t m) {  // m in 0..256
  return static_cast<std::uint8_t>((a * (256 - m) + b * m + 128) >> 8);
}

}  // namespace

void compositeTrans(std::uint8_t* out, const std::uint8_t* in, std::int64_t w, std::int64_t h, double k,
                    std::string_view kind) {
  if (out == nullptr || w <= 0 || h <= 0) return;
  if (!std::isfinite(k) || k < 0) k = 0;
  if (k > 1) k = 1;
  const std::int64_t bytes = 4 * w * h;
  if (kind == "dip") {
    if (k < 0.5) {
      const auto m = static_cast<std::uint32_t>((1 - 2 * k) * 256 + 0.5);
      for (std::int64_t i = 0; i < bytes; ++i) {
        if (i % 4 != 3) out[i] = static_cast<std::uint8_t>((out[i] * m) >> 8);
      }
      return;
    }
    if (in == nullptr) return;
    const auto m = static_cast<std::uint32_t>((2 * k - 1) * 256 + 0.5);
    for (std::int64_t i = 0; i < bytes; ++i) {
      if (i % 4 != 3) out[i] = static_cast<std::uint8_t>((in[i] * m) >> 8);
    }
    return;
  }
  if (in == nullptr) return;
  const auto m = static_cast<std::uint32_t>(k * 256 + 0.5);
  for (std::int64_t i = 0; i < bytes; ++i) {
    if (i % 4 != 3) out[i] = lerp8(out[i], in[i], m);
  }
}

}  // namespace lw
