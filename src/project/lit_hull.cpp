#include "project/lit_hull.h"

#include "project/exclusion_mask.h"

namespace lw {

std::optional<std::vector<Point>> litHull(const Project& p) {
  if (!p.litarea || !p.litarea->hull || p.litarea->hull->size() < 3 || !(p.litarea->frac >= 0.05)) return std::nullopt;
  return *p.litarea->hull;
}

bool litFullyOutside(std::span<const Point> hull, std::span<const Point> poly) {
  if (hull.size() < 3 || poly.size() < 3) return false;
  double cx = 0, cy = 0;
  for (const Point& q : poly) {
    if (pointInPolyXY(hull, q[0], q[1])) return false;
    cx += q[0];
    cy += q[1];
  }
  const auto n = static_cast<double>(poly.size());
  return !pointInPolyXY(hull, cx / n, cy / n);
}

}  // namespace lw
