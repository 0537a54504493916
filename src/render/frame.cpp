#include "render/frame.h"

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

}  // namespace lw
