#include "effects/builtin/modern_cells.h"

#include <algorithm>
#include <cmath>

#include "effects/core/fx_math.h"

namespace lw {
namespace {

template <class PointAt>
voronoiResult nearestTwo(double x, double y, double gx, double gy, PointAt at) {
  double nearest = 9, second = 9;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      cellPoint p = at(gx + dx, gy + dy, dx, dy);
      double d = fhypot(x - p.x, y - p.y);
      if (d < nearest) {
        second = nearest;
        nearest = d;
      } else if (d < second) {
        second = d;
      }
    }
  }
  return {nearest, second - nearest};
}

}  // namespace

cellPoint cellFeaturePoint(double gx, double gy) {
  return {gx + 0.5 + 0.45 * fsin(127.1 * gx + 311.7 * gy), gy + 0.5 + 0.45 * fcos(269.5 * gx + 183.3 * gy)};
}

voronoiResult voronoi2(double x, double y) {
  double gx = std::floor(x), gy = std::floor(y);
  return nearestTwo(x, y, gx, gy, [](double cx, double cy, int, int) { return cellFeaturePoint(cx, cy); });
}

voronoiResult voronoi2Prepared(double x, double y, const modernCellTile* tile) {
  double gx = std::floor(x), gy = std::floor(y);
  if (!tile || !std::isfinite(gx) || !std::isfinite(gy) || gx < static_cast<double>(tile->x0 + 1) ||
      gy < static_cast<double>(tile->y0 + 1) || gx > static_cast<double>(tile->x0 + tile->w - 2) ||
      gy > static_cast<double>(tile->y0 + tile->h - 2)) {
    return voronoi2(x, y);
  }
  std::int64_t col = truncToI64(gx) - tile->x0, row = truncToI64(gy) - tile->y0;
  return nearestTwo(x, y, gx, gy, [&](double, double, int dx, int dy) {
    return tile->points[static_cast<std::size_t>((row + dy) * tile->w + (col + dx))];
  });
}

namespace {

constexpr double kCellLimit = 281474976710656.0;  // 2^48

// The tile's lattice range for the corners; false when it is out of reach or over what remains of budget.
bool tileRange(double xa, double xb, double ya, double yb, std::int64_t budget, modernCellTile& tile) {
  for (double v : {xa, xb, ya, yb}) {
    if (!std::isfinite(v) || std::fabs(v) > kCellLimit) return false;
  }
  std::int64_t x0 = floorToI64(std::min(xa, xb)) - 1, x1 = floorToI64(std::max(xa, xb)) + 1;
  std::int64_t y0 = floorToI64(std::min(ya, yb)) - 1, y1 = floorToI64(std::max(ya, yb)) + 1;
  std::int64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  if (w <= 0 || h <= 0 || w > kCellBudget || h > kCellBudget || w > kCellBudget / h || w * h > budget) {
    return false;
  }
  tile.x0 = x0, tile.y0 = y0, tile.w = w, tile.h = h;
  return true;
}

void fillTile(modernCellTile& tile) {
  tile.points.resize(static_cast<std::size_t>(tile.w * tile.h));
  for (std::int64_t row = 0; row < tile.h; ++row) {
    for (std::int64_t col = 0; col < tile.w; ++col) {
      tile.points[static_cast<std::size_t>(row * tile.w + col)] =
          cellFeaturePoint(static_cast<double>(tile.x0 + col), static_cast<double>(tile.y0 + row));
    }
  }
}

}  // namespace

bool buildCellTile(double xa, double xb, double ya, double yb, modernCellTile& tile) {
  if (!tileRange(xa, xb, ya, yb, kCellBudget, tile)) return false;
  fillTile(tile);
  return true;
}

std::shared_ptr<const modernCellFrame> prepareModernCells(double t, double scale, double aspect) {
  if (!(scale > 0)) scale = 1;
  auto frame = std::make_shared<modernCellFrame>();
  std::int64_t count = 0;
  for (int k = 0; k < 3; ++k) {
    double f = (3 + 2 * k) * scale, e = (0.04 + 0.025 * k) * t;
    double xs[2], ys[2];
    for (int c = 0; c < 2; ++c) {
      xs[c] = aspect * c * scale * f + 0.7 * e + 0.3 * fsin(0.11 * t + k);
      ys[c] = c * scale * f - e + 0.2 * fcos(0.09 * t + 2 * k);
    }
    auto tile = std::make_unique<modernCellTile>();
    if (!tileRange(xs[0], xs[1], ys[0], ys[1], kCellBudget - count, *tile)) return nullptr;
    count += tile->w * tile->h;
    fillTile(*tile);
    frame->tiles[k] = std::move(tile);
  }
  return frame;
}

}  // namespace lw
