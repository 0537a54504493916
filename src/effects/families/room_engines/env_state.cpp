#include "effects/families/room_engines/env_state.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "effects/core/fx_math.h"

namespace lw {
namespace {

double clampUnit(double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0; }

}  // namespace

bool EnvDepth::HasPhoto() const {
  return W > 0 && H > 0 && W <= (1 << 20) && H <= (1 << 20) && Lum.size() == static_cast<std::size_t>(W * H);
}

double EnvDepth::Depth(double u, double v) const {
  if (!HasPhoto()) return 0.5;
  std::int64_t x = std::min<std::int64_t>(W - 1, truncToI64(clampUnit(u) * static_cast<double>(W - 1) + 0.5));
  std::int64_t y = std::min<std::int64_t>(H - 1, truncToI64(clampUnit(v) * static_cast<double>(H - 1) + 0.5));
  double d = Lum[static_cast<std::size_t>(y * W + x)];
  return std::isfinite(d) ? d : 0.5;
}

void EnvDepth::Normal(double u, double v, double& nx, double& ny, double& nz) const {
  nx = 0, ny = 0, nz = 1;
  if (!HasPhoto()) return;
  double hx = 1.0 / static_cast<double>(std::max<std::int64_t>(W - 1, 1));
  double hy = 1.0 / static_cast<double>(std::max<std::int64_t>(H - 1, 1));
  double gx = Depth(clampUnit(u) - hx, v) - Depth(clampUnit(u) + hx, v);
  double gy = Depth(u, clampUnit(v) - hy) - Depth(u, clampUnit(v) + hy);
  nx = gx;
  ny = gy;
  nz = 1;
}

double EnvSim::Height(double u, double v) const {
  if (std::isnan(u) || std::isnan(v)) return 0;
  double fx = clamp01(u) * (kW - 1), fy = clamp01(v) * (kH - 1);
  std::int64_t c0 = truncToI64(fx), r0 = truncToI64(fy);
  std::int64_t c1 = std::min<std::int64_t>(kW - 1, c0 + 1), r1 = std::min<std::int64_t>(kH - 1, r0 + 1);
  double tx = fx - static_cast<double>(c0), ty = fy - static_cast<double>(r0);
  auto at = [&](std::int64_t r, std::int64_t c) { return cur[static_cast<std::size_t>(r * kW + c)]; };
  return ((1 - tx) * at(r0, c0) + tx * at(r0, c1)) * (1 - ty) + ((1 - tx) * at(r1, c0) + tx * at(r1, c1)) * ty;
}

}  // namespace lw
