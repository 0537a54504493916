#include "calibration/dots/dot_images.h"

#include <algorithm>

#include "base/checked_cast.h"

namespace lw {

gray32 diffImg(const gray32& a, const gray32& b) {
  if (a.w != b.w || a.h != b.h || a.w <= 0 || a.h <= 0 || a.w > kMaxDiffSide || a.h > kMaxDiffSide) return {};
  const std::size_t n = std::size_t(a.w) * std::size_t(a.h);
  if (a.px.size() != n || b.px.size() != n) return {};
  std::vector<float> pos(n);
  for (std::size_t i = 0; i < n; ++i) pos[i] = std::max(b.px[i] - a.px[i], 0.0f);
  gray32 out{std::vector<float>(n, 0.0f), a.w, a.h};
  const std::size_t W = std::size_t(a.w);
  for (int y = 1; y + 1 < a.h; ++y) {
    const float* up = &pos[std::size_t(y - 1) * W];
    const float* mid = up + W;
    const float* down = mid + W;
    float* o = &out.px[std::size_t(y) * W];
    for (std::size_t x = 1; x + 1 < W; ++x) {
      o[x] = (up[x - 1] + 2 * up[x] + up[x + 1] + 2 * mid[x - 1] + 4 * mid[x] + 2 * mid[x + 1] + down[x - 1] +
              2 * down[x] + down[x + 1]) /
             16;
    }
  }
  return out;
}

std::optional<std::array<std::uint8_t, 256>> poseFingerprint(const gray32& g) {
  if (g.w <= 0 || g.h <= 0 || g.px.size() < std::size_t(g.w) * std::size_t(g.h)) return std::nullopt;
  std::array<std::uint8_t, 256> fp{};
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const int y0 = g.h * i / 16, y1 = g.h * (i + 1) / 16, x0 = g.w * j / 16, x1 = g.w * (j + 1) / 16;
      if (y1 <= y0 || x1 <= x0) continue;
      double s = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) s += g.px[std::size_t(y) * std::size_t(g.w) + std::size_t(x)];
      }
      const double m = std::clamp(s / (double(y1 - y0) * double(x1 - x0)), 0.0, 255.0);
      fp[std::size_t(16 * i + j)] = std::uint8_t(truncToI64(m + 0.5));
    }
  }
  return fp;
}

}  // namespace lw
