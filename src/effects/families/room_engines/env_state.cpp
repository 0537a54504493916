#include "effects/families/room_engines/env_state.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"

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

}  // namespace lw
