#include "mapping/t3_lut.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"

namespace lw {

PtOk T3LUT::sample(double x, double y) const {
  const double fx = x * static_cast<double>(ProjW), fy = y * static_cast<double>(ProjH);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return {};
  const std::int64_t px = truncToI64(fx) - X0, py = truncToI64(fy) - Y0;
  if (px < 0 || py < 0 || px >= W || py >= H) return {};
  const auto i = static_cast<std::size_t>(py * W + px);
  if (i >= U.size() || i >= V.size() || std::isnan(U[i])) return {};
  return {U[i], V[i], true};
}

bool T3LUT::normalAtUV(double u, double v, double (&n)[3]) const {
  n[0] = 0, n[1] = 0, n[2] = 1;
  if (!std::isfinite(u) || !std::isfinite(v) || u < 0 || u > 1 || v < 0 || v > 1) return false;
  if (NW <= 0 || NH <= 0 || NW > (1 << 20) || NH > (1 << 20) ||
      UVNormal.size() != static_cast<std::size_t>(NW * NH * 3)) {
    return false;
  }
  const std::int64_t x = std::clamp<std::int64_t>(truncToI64(u * static_cast<double>(NW - 1) + 0.5), 0, NW - 1);
  const std::int64_t y = std::clamp<std::int64_t>(truncToI64(v * static_cast<double>(NH - 1) + 0.5), 0, NH - 1);
  const auto i = static_cast<std::size_t>(3 * (y * NW + x));
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(UVNormal[i + k])) return false;
    n[k] = UVNormal[i + k];
  }
  return true;
}

}  // namespace lw
