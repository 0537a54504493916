#include "project/lit_hull.h"

namespace lw {

std::optional<std::vector<Point>> litHull(const Project& p) {
  if (!p.litarea || !p.litarea->hull || p.litarea->hull->size() < 3 || !(p.litarea->frac >= 0.05)) return std::nullopt;
  return *p.litarea->hull;
}

}  // namespace lw
