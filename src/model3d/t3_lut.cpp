#include "model3d/t3_lut.h"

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

}  // namespace lw
