#include "render/frame.h"

#include <algorithm>
#include <cstring>

#include "base/row_dispatch.h"

namespace lw {

std::optional<std::size_t> frameBytes(std::int64_t w, std::int64_t h) {
  if (w < 0 || h < 0 || w > kMaxFrameW || h > kMaxFrameH) return std::nullopt;
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u;
}

Frame newFrame(std::int64_t w, std::int64_t h) {
  Frame f;
  auto n = frameBytes(w, h);
  if (!n) return f;
  f.W = w;
  f.H = h;
  f.Pix.assign(*n, 0);
  return f;
}

void clearFrame(Frame& f) {
  // Bands of 64 KiB on the row workers: one thread cannot reach the memory bandwidth of a 1080p frame.
  constexpr std::size_t kBand = 1 << 16;
  const std::size_t n = f.Pix.size();
  const auto bands = static_cast<std::int64_t>((n + kBand - 1) / kBand);
  std::uint8_t* p = f.Pix.data();
  cpuComputeRows(static_cast<int>(bands), static_cast<std::int64_t>(n / 4), [&](int b) {
    const std::size_t start = static_cast<std::size_t>(b) * kBand;
    std::memset(p + start, 0, std::min(kBand, n - start));
  });
}

}  // namespace lw
