#include "project/exclusion_mask.h"

#include <algorithm>
#include <string>

#include "base/checked_cast.h"

namespace lw {

bool pointInPolyXY(std::span<const Point> poly, double x, double y) {
  const std::size_t n = poly.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = poly[i][0], yi = poly[i][1];
    const double xj = poly[j][0], yj = poly[j][1];
    if ((y < yi) != (y < yj) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

bool lightBlocking(const Surface& s) {
  if (s.occluder) return true;
  std::string word;
  auto isBlockingWord = [](const std::string& w) {
    return w == "mirror" || w == "mirrors" || w == "tv" || w == "television" || w == "window" || w == "windows";
  };
  for (char c : s.name) {
    char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (l >= 'a' && l <= 'z') {
      word += l;
      continue;
    }
    if (isBlockingWord(word)) return true;
    word.clear();
  }
  return isBlockingWord(word);
}

std::vector<bool> exclusionMask(const Project* p, int w, int h) {
  if (p == nullptr || w <= 0 || h <= 0 || !p->surfaces) return {};
  std::vector<const std::vector<Point>*> outlines;
  for (const Surface& s : *p->surfaces) {
    if (!lightBlocking(s)) continue;
    const Points& pts = (s.poly && s.poly->size() >= 3) ? s.poly : s.quad;
    if (!pts || pts->size() < 3) continue;
    outlines.push_back(&*pts);
  }
  if (outlines.empty()) return {};
  std::vector<bool> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), true);
  for (const auto* poly : outlines) {
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    for (const Point& q : *poly) {
      minX = std::min(minX, q[0]);
      maxX = std::max(maxX, q[0]);
      minY = std::min(minY, q[1]);
      maxY = std::max(maxY, q[1]);
    }
    // Bounds beyond the view are clipped; a NaN coordinate leaves the bound where it was.
    // Products are clamped first so that the +1 cannot overflow.
    auto span = [](double v, int n) { return std::clamp<std::int64_t>(truncToI64(v), -1, n); };
    const std::int64_t y0 = std::max<std::int64_t>(0, span(h * minY, h));
    const std::int64_t y1 = std::min<std::int64_t>(h, span(h * maxY, h) + 1);
    const std::int64_t x0 = std::max<std::int64_t>(0, span(w * minX, w));
    const std::int64_t x1 = std::min<std::int64_t>(w, span(w * maxX, w) + 1);
    for (std::int64_t y = y0; y < y1; ++y) {
      const double cy = (static_cast<double>(y) + 0.5) / h;
      for (std::int64_t x = x0; x < x1; ++x) {
        if (pointInPolyXY(*poly, (static_cast<double>(x) + 0.5) / w, cy)) {
          mask[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = false;
        }
      }
    }
  }
  return mask;
}

}  // namespace lw
