#include "calibration/dots/fake_gray.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/checked_cast.h"
#include "base/homography.h"

namespace lw {

namespace {

constexpr int kW = 640, kH = 480;
constexpr Homography kView{{0.8, 0.1, 0.08, -0.05, 0.9, 0.06, 0.05, -0.02, 1}};

std::atomic<int>& fakeMode() {
  static std::atomic<int> m{[] {
    const char* v = std::getenv("LW_FAKE_CAMERA");
    return v && std::strcmp(v, "1") == 0 ? 1 : 0;
  }()};
  return m;
}

float lightAt(const PatternValue& p, double x, double y, float factor) {
  if (p.img && p.img->W > 0 && p.img->H > 0) {
    const std::int64_t px = std::min<std::int64_t>(floorToI64(double(p.img->W) * x), p.img->W - 1);
    const std::int64_t py = std::min<std::int64_t>(floorToI64(double(p.img->H) * y), p.img->H - 1);
    const std::uint8_t* s = &p.img->Pix[std::size_t((py * p.img->W + px) * 4)];
    return float((0.299 * s[2] + 0.587 * s[1] + 0.114 * s[0]) / 255);
  }
  if (p.pw > 0 && p.ph > 0 && p.plane.size() >= std::size_t(p.pw) * std::size_t(p.ph)) {
    const std::int64_t c = std::min<std::int64_t>(floorToI64(double(p.pw) * x), p.pw - 1);
    const std::int64_t r = std::min<std::int64_t>(floorToI64(double(p.ph) * y), p.ph - 1);
    return p.plane[std::size_t(r * p.pw + c)] / 255.0f * factor;
  }
  if (p.white || p.focus) return factor;
  return 0;
}

}  // namespace

bool fakeCameraMode() { return fakeMode().load() != 0; }
void setFakeCameraMode(bool on) { fakeMode().store(on ? 1 : 0); }

gray32 fakeGrayOf(const PatternValue& p) {
  gray32 g{std::vector<float>(std::size_t(kW) * kH, 20.0f), kW, kH};
  if (!p.on) return g;
  const float factor = p.gain > 0 ? float(p.gain) / 100.0f : 1.0f;
  const HomographyOk inv = kView.inv();
  const bool lit = p.img || (p.pw > 0 && p.ph > 0) || p.white || p.focus;
  if (inv.ok && lit) {
    for (int i = 0; i < kH; ++i) {
      for (int j = 0; j < kW; ++j) {
        const Pt q = inv.h.apply((j + 0.5) / kW, (i + 0.5) / kH);
        if (!(q.x >= 0 && q.y >= 0 && q.x < 1 && q.y < 1)) continue;
        const float v = lightAt(p, q.x, q.y, factor);
        if (v > 0) g.px[std::size_t(i) * kW + std::size_t(j)] = 20 + 200 * v;
      }
    }
  }
  const double R = kW * p.r * 0.9;
  for (const PatternPoint& d : p.pts) {
    const Pt c = kView.apply(d.x, d.y);
    const double cx = c.x * kW, cy = c.y * kH;
    if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
    const std::int64_t r0 = std::max<std::int64_t>(truncToI64(cy - R), 0), r1 = std::min<std::int64_t>(truncToI64(cy + R), kH - 1);
    const std::int64_t c0 = std::max<std::int64_t>(truncToI64(cx - R), 0), c1 = std::min<std::int64_t>(truncToI64(cx + R), kW - 1);
    for (std::int64_t y = r0; y <= r1; ++y) {
      for (std::int64_t x = c0; x <= c1; ++x) {
        if (std::hypot(double(x) - cx, double(y) - cy) < R) g.px[std::size_t(y * kW + x)] = 170;
      }
    }
  }
  return g;
}

gray32 fakeGray() {
  PatternValue p;
  {
    std::lock_guard lk(showOutput().presMu);
    p = patternState().valueLocked();
  }
  return fakeGrayOf(p);
}

}  // namespace lw
