#include "effects/physics/garage_panels.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

int countOf(std::int64_t v) { return v <= 0 ? 1 : (v > 12 ? 12 : static_cast<int>(v)); }

}  // namespace

GarageCounts lw30GarageCounts(const std::optional<GaragePanels>& panels) {
  if (!panels) return {};
  return {countOf(panels->rows), countOf(panels->columns)};
}

double lw30GarageFactor(const GarageCounts& n, double u, double v) {
  if (!std::isfinite(u) || !std::isfinite(v)) return NAN;
  const double X = std::clamp(u, 0.0, 1.0) * n.columns, Y = std::clamp(v, 0.0, 1.0) * n.rows;
  const double fx = X - std::floor(X), fy = Y - std::floor(Y);
  const double e = std::min({fx, 1 - fx, fy, 1 - fy});
  const double t = std::clamp((e - 0.012) / (0.065 - 0.012), 0.0, 1.0);
  const double s = t * t * (3 - 2 * t);
  return (0.18 + 0.82 * s) * (0.76 + 0.14 * (1 - fy) + 0.1 * (1 - fx));
}

rgb lw30GarageShade(const std::optional<GaragePanels>& panels, rgb c, double u, double v) {
  if (!panels) return c;
  const double k = lw30GarageFactor(lw30GarageCounts(panels), u, v);
  if (std::isnan(k)) return {};
  return c.scale(static_cast<float>(k));
}

}  // namespace lw
