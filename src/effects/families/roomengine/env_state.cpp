#include "effects/families/roomengine/env_state.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "effects/core/fx_math.h"

namespace lw {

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
