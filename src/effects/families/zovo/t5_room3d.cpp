#include "effects/families/zovo/t5_room3d.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"

namespace lw {

bool t5Room3DDepthAt(const t5Room3D& r, double u, double v, double& depth) {
  depth = 0;
  if (!std::isfinite(u) || !std::isfinite(v) || u < 0 || u > 1 || v < 0 || v > 1) return false;
  if (r.GridW <= 0 || r.GridH <= 0 || r.GridW > (1 << 20) || r.GridH > (1 << 20) ||
      r.Grid.size() != static_cast<std::size_t>(r.GridW * r.GridH)) {
    return false;
  }
  std::int64_t x = std::clamp<std::int64_t>(truncToI64(u * static_cast<double>(r.GridW - 1) + 0.5), 0, r.GridW - 1);
  std::int64_t y = std::clamp<std::int64_t>(truncToI64(v * static_cast<double>(r.GridH - 1) + 0.5), 0, r.GridH - 1);
  double d = r.Grid[static_cast<std::size_t>(y * r.GridW + x)];
  if (!std::isfinite(d)) return false;
  depth = d;
  return true;
}

}  // namespace lw
