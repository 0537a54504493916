#include "base/polygon.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

// 0 below 0, 1 above 1, else x itself (NaN included).
double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

}  // namespace

double clampf64(double x) {
  if (std::isnan(x)) return x;
  if (x > 1) return 1;
  if (x < 0 || x == 0) return 0;  // -0 becomes +0
  return x;
}

Polygon rotPoly(std::span<const Pt> poly, double angle, double cx, double cy) {
  const double s = std::sin(angle), c = std::cos(angle);
  Polygon out;
  out.reserve(poly.size());
  for (const Pt& p : poly) {
    out.push_back({clampf64((p.x - cx) * c + cx - (p.y - cy) * s), clampf64((p.x - cx) * s + cy + (p.y - cy) * c)});
  }
  return out;
}

PtOk polyCentroid2(std::span<const Pt> poly) {
  if (poly.empty()) return {};
  double sx = 0, sy = 0;
  for (const Pt& p : poly) {
    sx += p.x;
    sy += p.y;
  }
  const double n = static_cast<double>(poly.size());
  return {sx / n, sy / n, true};
}

Pt polyCentroid(std::span<const Pt> poly) {
  const PtOk c = polyCentroid2(poly);
  return {c.x, c.y};
}

Polygon translatePoly(std::span<const Pt> poly, double dx, double dy) {
  Polygon out;
  out.reserve(poly.size());
  for (const Pt& p : poly) out.push_back({clamp01(p.x + dx), clamp01(p.y + dy)});
  return out;
}

namespace {

struct Box {
  double minX, minY, maxX, maxY;
};

Box boundingBox(std::span<const Pt> poly) {
  Box b{poly[0].x, poly[0].y, poly[0].x, poly[0].y};
  for (const Pt& p : poly) {
    b.minX = std::min(b.minX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxX = std::max(b.maxX, p.x);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

}  // namespace

Polygon normShape(std::span<const Pt> poly) {
  if (poly.empty()) return {};
  const Box b = boundingBox(poly);
  const double w = std::max(1e-6, b.maxX - b.minX);
  const double h = std::max(1e-6, b.maxY - b.minY);
  Polygon out;
  out.reserve(poly.size());
  for (const Pt& p : poly) out.push_back({(p.x - b.minX) / w, (p.y - b.minY) / h});
  return out;
}

Polygon fitShape(std::span<const Pt> shape, std::span<const Pt> target) {
  if (shape.empty() || target.empty()) return {};
  const Box b = boundingBox(target);
  Polygon out;
  out.reserve(shape.size());
  for (const Pt& p : shape) {
    out.push_back({clampf64(p.x * (b.maxX - b.minX) + b.minX), clampf64(p.y * (b.maxY - b.minY) + b.minY)});
  }
  return out;
}

bool pointInPolyN(std::span<const Pt> poly, double x, double y) {
  const std::size_t n = poly.size();
  if (n < 3) return false;
  bool inside = false;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Pt& a = poly[i];
    const Pt& b = poly[j];
    if ((y < a.y) != (y < b.y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

double polyArea(std::span<const Pt> poly) {
  const std::size_t n = poly.size();
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = poly[i];
    const Pt& b = poly[(i + 1) % n];
    sum += a.x * b.y - b.x * a.y;
  }
  return std::fabs(sum) / 2;
}

double polyMoved(std::span<const Pt> a, std::span<const Pt> b) {
  if (a.size() != b.size()) return 1;
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
  return worst;
}

namespace {

// Sign of the turn a -> b -> c: +1, -1, or 0 when collinear.
int turn(const Pt& a, const Pt& b, const Pt& c) {
  const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool crossProperly(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  const int t1 = turn(a, b, c), t2 = turn(a, b, d), t3 = turn(c, d, a), t4 = turn(c, d, b);
  return t1 * t2 < 0 && t3 * t4 < 0;
}

}  // namespace

bool polySelfIntersects(std::span<const Pt> poly) {
  const std::size_t n = poly.size();
  if (n <= 3) return false;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // the closing edge meets the first one
      if (crossProperly(poly[i], poly[i + 1], poly[j], poly[(j + 1) % n])) return true;
    }
  }
  return false;
}

}  // namespace lw
