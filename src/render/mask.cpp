#include "render/mask.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/checked_cast.h"
#include "render/plan.h"
#include "media/png_decode.h"

namespace lw {

std::uint8_t maskImg::sample(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  // Far outside positions read 0 without risking the integer range below.
  if (x < -2 || y < -2 || x > static_cast<double>(w) + 2 || y > static_cast<double>(h) + 2) return 0;
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const std::int64_t x0 = truncToI64(fx0), y0 = truncToI64(fy0);
  const double fx = x - fx0, fy = y - fy0;
  auto p = [&](std::int64_t c, std::int64_t r) -> double {
    if (c < 0 || r < 0 || c >= w || r >= h) return 0;
    return pix[static_cast<std::size_t>(r * w + c)];
  };
  const double v = (1 - fx) * (1 - fy) * p(x0, y0) + fx * (1 - fy) * p(x0 + 1, y0) + (1 - fx) * fy * p(x0, y0 + 1) +
                   fx * fy * p(x0 + 1, y0 + 1);
  const double o = v + 0.5;
  return o <= 0 ? 0 : (o >= 255 ? 255 : static_cast<std::uint8_t>(o));
}

maskImg maskImgFromPng(const PngImage& img) {
  maskImg m;
  m.w = img.w;
  m.h = img.h;
  m.pix.resize(static_cast<std::size_t>(img.w * img.h));
  for (std::int64_t y = 0; y < img.h; ++y) {
    for (std::int64_t x = 0; x < img.w; ++x) {
      m.pix[static_cast<std::size_t>(y * img.w + x)] = static_cast<std::uint8_t>(img.premulRed16(x, y) >> 8);
    }
  }
  return m;
}

bool isCutoutClass(std::string_view cls) {
  static constexpr std::string_view kClasses[] = {
      "window", "door",  "garage", "mirror", "frame",   "picture", "fireplace", "mantle",
      "shelf",  "cabinet", "screen", "tv",   "chair",   "table",   "plant",     "lamp",
      "speaker", "curtain", "clock", "vent", "pillow", "blanket", "appliance", "column"};
  return std::find(std::begin(kClasses), std::end(kClasses), cls) != std::end(kClasses);
}

namespace {

// ceil(v - 0.5) as an integer kept well inside the int64 range.
std::int64_t centreIndex(double v) {
  const double c = std::ceil(v - 0.5);
  if (c < -1e15) return -1000000000000000LL;
  if (c > 1e15) return 1000000000000000LL;
  return truncToI64(c);
}

}  // namespace

void fillPoly(std::span<std::uint8_t> mask, std::int64_t w, std::int64_t h, std::span<const Pt> poly, std::int64_t x0,
              std::int64_t y0) {
  const std::size_t n = poly.size();
  if (n == 0 || w <= 0 || h <= 0 || mask.size() < static_cast<std::size_t>(w * h)) return;
  std::vector<double> xs;
  xs.reserve(n);
  for (std::int64_t i = 0; i < h; ++i) {
    const double y = static_cast<double>(y0 + i) + 0.5;
    xs.clear();
    for (std::size_t j = 0; j < n; ++j) {
      const Pt& a = poly[j];
      const Pt& b = poly[(j + 1) % n];
      if ((y >= a.y && y < b.y) || (y < a.y && y >= b.y)) {
        xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
      }
    }
    std::sort(xs.begin(), xs.end(), [](double p, double q) { return p < q; });
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      if (!std::isfinite(xs[k]) || !std::isfinite(xs[k + 1])) continue;
      const std::int64_t c0 = maxi(0, centreIndex(xs[k]) - x0);
      const std::int64_t c1 = mini(w, centreIndex(xs[k + 1]) - x0);
      for (std::int64_t c = c0; c < c1; ++c) mask[static_cast<std::size_t>(i * w + c)] = 255;
    }
  }
}

double rmsPx(const MapCfg& m, const Homography& h) {
  if (m.mode != "camera" || !m.pairs || m.pairs->size() < 4) return 0;
  double sum = 0;
  for (const Pair& p : *m.pairs) {
    const Pt q = h.apply(p.c[0], p.c[1]);
    const double dx = q.x - p.p[0], dy = q.y - p.p[1];
    sum += dx * dx + dy * dy;
  }
  return std::sqrt(sum / static_cast<double>(m.pairs->size()));
}

std::int64_t erodeRadius(double px, std::int64_t e0) {
  double r = std::round(px);
  if (std::isnan(r) || r > 8) r = 8;
  if (r < -8) r = -8;
  return mini(8, truncToI64(r) + clampi(e0, -1000000, 1000000));
}

namespace {

// Scratch buffers that outlive one erosion, so rebuilds do not allocate large planes each time.
class BufferPool {
 public:
  std::vector<std::uint8_t> take(std::size_t n) {
    std::vector<std::uint8_t> b;
    {
      std::lock_guard g(mu_);
      if (!free_.empty()) {
        b = std::move(free_.back());
        free_.pop_back();
      }
    }
    if (b.size() < n) b.assign(n, 0);
    return b;
  }
  void give(std::vector<std::uint8_t> b) {
    std::lock_guard g(mu_);
    if (free_.size() < 16) free_.push_back(std::move(b));
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<std::uint8_t>> free_;
};

BufferPool& planePool() {
  static BufferPool p;
  return p;
}
BufferPool& linePoolA() {
  static BufferPool p;
  return p;
}
BufferPool& linePoolB() {
  static BufferPool p;
  return p;
}

// Returns the buffer to its pool on every way out.
struct Pooled {
  BufferPool& pool;
  std::vector<std::uint8_t> buf;
  Pooled(BufferPool& p, std::size_t n) : pool(p), buf(p.take(n)) {}
  ~Pooled() { pool.give(std::move(buf)); }
  std::uint8_t* data() { return buf.data(); }
};

}  // namespace

void minSlide1D(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n, std::int64_t r, std::uint8_t* g,
                std::uint8_t* s) {
  if (n <= 0) return;
  if (2 * r >= n) {
    std::fill(dst, dst + n, 0);
    return;
  }
  const std::int64_t k = 2 * r + 1;
  for (std::int64_t p = 0; p < n; ++p) g[p] = (p % k == 0) ? src[p] : std::min(src[p], g[p - 1]);
  for (std::int64_t p = n - 1; p >= 0; --p) {
    s[p] = (p % k == 2 * r || p == n - 1) ? src[p] : std::min(src[p], s[p + 1]);
  }
  for (std::int64_t p = 0; p < n; ++p) {
    dst[p] = (p < r || p >= n - r) ? 0 : std::min(s[p - r], g[p + r]);
  }
}

void erodeMask(std::span<std::uint8_t> mask, std::int64_t w, std::int64_t h, std::int64_t r) {
  if (r <= 0 || w <= 0 || h <= 0 || mask.size() < static_cast<std::size_t>(w * h)) return;
  const auto n = static_cast<std::size_t>(w * h);
  Pooled plane(planePool(), n);
  std::uint8_t* pl = plane.data();
  if (r < 5) {
    for (std::int64_t i = 0; i < h; ++i) {
      for (std::int64_t j = 0; j < w; ++j) {
        std::uint8_t v = 255;
        if (j - r < 0 || j + r >= w) {
          v = 0;
        } else {
          for (std::int64_t t = j - r; t <= j + r; ++t) v = std::min(v, mask[static_cast<std::size_t>(i * w + t)]);
        }
        pl[i * w + j] = v;
      }
    }
    for (std::int64_t i = 0; i < h; ++i) {
      for (std::int64_t j = 0; j < w; ++j) {
        std::uint8_t v = 255;
        if (i - r < 0 || i + r >= h) {
          v = 0;
        } else {
          for (std::int64_t t = i - r; t <= i + r; ++t) v = std::min(v, pl[t * w + j]);
        }
        mask[static_cast<std::size_t>(i * w + j)] = v;
      }
    }
    return;
  }
  const auto line = static_cast<std::size_t>(maxi(w, h));
  Pooled ga(linePoolA(), line), sb(linePoolB(), line);
  for (std::int64_t i = 0; i < h; ++i) minSlide1D(pl + i * w, mask.data() + i * w, w, r, ga.data(), sb.data());
  Pooled col(planePool(), static_cast<std::size_t>(h));
  std::uint8_t* c = col.data();
  for (std::int64_t j = 0; j < w; ++j) {
    for (std::int64_t i = 0; i < h; ++i) c[i] = pl[i * w + j];
    minSlide1D(c, c, h, r, ga.data(), sb.data());
    for (std::int64_t i = 0; i < h; ++i) mask[static_cast<std::size_t>(i * w + j)] = c[i];
  }
}

void boxBlur(std::span<std::uint8_t> mask, std::int64_t w, std::int64_t h, std::int64_t r) {
  if (r < 1 || w <= 0 || h <= 0 || mask.size() < static_cast<std::size_t>(w * h)) return;
  std::vector<std::uint8_t> tmp(static_cast<std::size_t>(w * h));
  const std::int64_t k = 2 * r + 1;
  for (std::int64_t i = 0; i < h; ++i) {
    const std::uint8_t* row = mask.data() + i * w;
    std::int64_t sum = 0;
    for (std::int64_t t = -r; t <= r; ++t) sum += row[clampi(t, 0, w - 1)];
    for (std::int64_t j = 0; j < w; ++j) {
      tmp[static_cast<std::size_t>(i * w + j)] = static_cast<std::uint8_t>(sum / k);
      sum += row[clampi(j + r + 1, 0, w - 1)];
      sum -= row[clampi(j - r, 0, w - 1)];
    }
  }
  for (std::int64_t j = 0; j < w; ++j) {
    std::int64_t sum = 0;
    for (std::int64_t t = -r; t <= r; ++t) sum += tmp[static_cast<std::size_t>(clampi(t, 0, h - 1) * w + j)];
    for (std::int64_t i = 0; i < h; ++i) {
      mask[static_cast<std::size_t>(i * w + j)] = static_cast<std::uint8_t>(sum / k);
      sum += tmp[static_cast<std::size_t>(clampi(i + r + 1, 0, h - 1) * w + j)];
      sum -= tmp[static_cast<std::size_t>(clampi(i - r, 0, h - 1) * w + j)];
    }
  }
}

void applyCutouts(std::vector<plan>& plans) {
  auto wellFormed = [](const plan& p) {
    return p.w >= 0 && p.h >= 0 && p.base.size() == static_cast<std::size_t>(p.w * p.h);
  };
  for (plan& p : plans) p.mask = p.base;
  for (std::size_t a = 0; a < plans.size(); ++a) {
    plan& A = plans[a];
    if (!A.s || !wellFormed(A)) continue;
    for (std::size_t b = 0; b < plans.size(); ++b) {
      if (b == a) continue;
      const plan& B = plans[b];
      if (!B.s || !B.s->visible() || !wellFormed(B)) continue;
      const bool cuts = (A.s->cutouts && isCutoutClass(B.s->cls)) || (B.s->occluder && !A.s->occluder);
      if (!cuts) continue;
      const std::int64_t lx = maxi(A.x0, B.x0), rx = mini(A.x0 + A.w, B.x0 + B.w);
      const std::int64_t ty = maxi(A.y0, B.y0), by = mini(A.y0 + A.h, B.y0 + B.h);
      for (std::int64_t y = ty; y < by; ++y) {
        for (std::int64_t x = lx; x < rx; ++x) {
          const unsigned c = B.base[static_cast<std::size_t>((y - B.y0) * B.w + (x - B.x0))];
          if (c == 0) continue;
          std::uint8_t& m = A.mask[static_cast<std::size_t>((y - A.y0) * A.w + (x - A.x0))];
          m = static_cast<std::uint8_t>(m * (255u - c) / 255u);
        }
      }
    }
  }
}

namespace {

double nanMin(double a, double b) { return (std::isnan(a) || std::isnan(b)) ? NAN : std::min(a, b); }
double nanMax(double a, double b) { return (std::isnan(a) || std::isnan(b)) ? NAN : std::max(a, b); }

}  // namespace

std::array<Pt, 4> bboxQuadOf(std::span<const Pt> poly) {
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const Pt& p : poly) {
    minX = nanMin(minX, p.x);
    minY = nanMin(minY, p.y);
    maxX = nanMax(maxX, p.x);
    maxY = nanMax(maxY, p.y);
  }
  return {Pt{minX, minY}, Pt{maxX, minY}, Pt{maxX, maxY}, Pt{minX, maxY}};
}

}  // namespace lw
