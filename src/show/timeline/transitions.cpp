#include "show/timeline/transitions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/checked_cast.h"

namespace lw {

namespace {

std::size_t pixelsOf(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
}

// int(256 v + 0.5), at most 256 (v is already in 0..1).
std::uint32_t weightOf(double v) { return static_cast<std::uint32_t>(std::min<std::int64_t>(256, truncToI64(256 * v + 0.5))); }

// Every B, G and R byte of dst becomes (from byte x k) >> 8.
void scaleInto(std::uint8_t* dst, const std::uint8_t* from, std::size_t px, std::uint32_t k) {
  for (std::size_t off = 0; off < 4 * px; off += 4) {
    for (std::size_t c = 0; c < 3; ++c) dst[off + c] = static_cast<std::uint8_t>((from[off + c] * k) >> 8);
  }
}

void copyBGR(std::uint8_t* dst, const std::uint8_t* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

}  // namespace

std::string_view transKind(std::string_view kind) {
  for (std::string_view k : {"dip", "iris", "push", "wipe", "zoom"}) {
    if (kind == k) return k;
  }
  return "xfade";
}

std::string_view transName(std::string_view kind) { return transKind(kind); }

double easeCurve(std::string_view name, double x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  if (name == "linear") return x;
  if (name == "smoother") return x * x * x * (x * (6 * x - 15) + 10);
  return x * x * (3 - 2 * x);
}

void compositeTrans(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t,
                    std::string_view kind) {
  if (dst == nullptr || src == nullptr) return;
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  const std::string_view k = transKind(kind);
  if (k == "dip") return transDip(dst, src, w, h, t);
  if (k == "wipe") return transWipe(dst, src, w, h, t);
  if (k == "iris") return transIris(dst, src, w, h, t);
  if (k == "zoom") return transZoom(dst, src, w, h, t);
  if (k == "push") return transPush(dst, src, w, h, t);
  transXFade(dst, src, w, h, t);
}

void transXFade(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t) {
  const std::uint32_t a = weightOf(t);
  const std::size_t px = pixelsOf(w, h);
  for (std::size_t off = 0; off < 4 * px; off += 4) mixPx(dst, src, off, a);
}

void transDip(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t) {
  const std::size_t px = pixelsOf(w, h);
  if (t < 0.5) {
    scaleInto(dst, dst, px, static_cast<std::uint32_t>(truncToI64(256 * (1 - 2 * t) + 0.5)));
  } else {
    scaleInto(dst, src, px, static_cast<std::uint32_t>(truncToI64(256 * (2 * t - 1) + 0.5)));
  }
}

void transWipe(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t) {
  if (pixelsOf(w, h) == 0) return;
  const std::int64_t e = std::max<std::int64_t>(8, w / 24);
  std::vector<std::uint32_t> weight(static_cast<std::size_t>(w));
  for (std::int64_t x = 0; x < w; ++x) {
    const double b = (static_cast<double>(w + e) * t - static_cast<double>(x)) / static_cast<double>(e);
    weight[static_cast<std::size_t>(x)] = b <= 0 ? 0 : b >= 1 ? 256 : static_cast<std::uint32_t>(truncToI64(256 * b));
  }
  for (std::int64_t y = 0; y < h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
    for (std::size_t x = 0; x < weight.size(); ++x) {
      if (weight[x] != 0) mixPx(dst, src, row + 4 * x, weight[x]);
    }
  }
}

void transIris(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t) {
  const double cx = static_cast<double>(w) / 2, cy = static_cast<double>(h) / 2;
  const double r2 = cx * cx + cy * cy;
  if (!(r2 > 0) || pixelsOf(w, h) == 0) return;
  const double r = 1.09 * t;
  std::size_t off = 0;
  for (std::int64_t y = 0; y < h; ++y) {
    const double dy = static_cast<double>(y) + 0.5 - cy;
    for (std::int64_t x = 0; x < w; ++x, off += 4) {
      const double dx = static_cast<double>(x) + 0.5 - cx;
      const double f = (r - (dx * dx + dy * dy) / r2) / 0.09;
      if (f <= 0) continue;
      if (f >= 1) {
        copyBGR(dst + off, src + off);
      } else {
        mixPx(dst, src, off, static_cast<std::uint32_t>(truncToI64(256 * f)));
      }
    }
  }
}

namespace {
// The source coordinate of destination coordinate v along an axis of n pixels at scale s.
std::int64_t zoomSource(std::int64_t v, std::int64_t n, double s) {
  const double half = static_cast<double>(n) / 2;
  const std::int64_t q = truncToI64((static_cast<double>(v) + 0.5 - half) * s + half);
  return std::clamp<std::int64_t>(q, 0, n - 1);
}
}  // namespace

void transZoom(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t) {
  if (pixelsOf(w, h) == 0) return;
  const std::uint32_t a = weightOf(t);
  const double s = 1.3 - 0.3 * t;
  for (std::int64_t y = 0; y < h; ++y) {
    const std::size_t drow = static_cast<std::size_t>(y * w) * 4;
    const std::size_t srow = static_cast<std::size_t>(zoomSource(y, h, s) * w) * 4;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::size_t d = drow + 4 * static_cast<std::size_t>(x);
      const std::size_t sp = srow + 4 * static_cast<std::size_t>(zoomSource(x, w, s));
      for (std::size_t c = 0; c < 3; ++c) {
        dst[d + c] = static_cast<std::uint8_t>((dst[d + c] * (256 - a) + src[sp + c] * a) >> 8);
      }
    }
  }
}

void transPush(std::uint8_t* dst, const std::uint8_t* src, std::int64_t w, std::int64_t h, double t) {
  const std::size_t px = pixelsOf(w, h);
  if (px == 0) return;
  const std::int64_t s = truncToI64(t * static_cast<double>(w) + 0.5);
  if (s <= 0) return;
  if (s >= w) {
    std::memcpy(dst, src, 4 * px);
    return;
  }
  for (std::int64_t y = 0; y < h; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * w) * 4;
    for (std::int64_t x = 0; x < w; ++x) {
      const std::size_t d = row + 4 * static_cast<std::size_t>(x);
      if (x + s < w) {
        copyBGR(dst + d, dst + row + 4 * static_cast<std::size_t>(x + s));
      } else {
        copyBGR(dst + d, src + row + 4 * static_cast<std::size_t>(x + s - w));
      }
    }
  }
}

}  // namespace lw
