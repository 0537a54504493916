// Voronoi cells: one jittered feature point per unit cell; a pixel finds its nearest and second-nearest point
// among the nine cells around it. Tiles of points prepared once per frame answer exactly as the direct form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lw {

struct cellPoint {
  double x = 0, y = 0;
};

struct modernCellTile {
  std::int64_t x0 = 0, y0 = 0;
  std::int64_t w = 0, h = 0;
  std::vector<cellPoint> points;  // row-major, w * h
};

struct modernCellFrame {
  std::array<std::unique_ptr<const modernCellTile>, 3> tiles;
};

inline constexpr std::int64_t kCellBudget = 65536;

struct voronoiResult {
  double nearest = 9, gap = 0;
};

cellPoint cellFeaturePoint(double gx, double gy);
voronoiResult voronoi2(double x, double y);
// From the tile where it covers the pixel's cell and its eight neighbours, else the direct form.
voronoiResult voronoi2Prepared(double x, double y, const modernCellTile* tile);
// The feature points of the cells around [xa, xb] x [ya, yb] (one to spare on every side); false when a
// bound is not finite or beyond 2^48, or the tile would pass the point budget.
bool buildCellTile(double xa, double xb, double ya, double yb, modernCellTile& tile);
// Null when a corner is not finite or beyond 2^48, or the tiles would pass the point budget.
std::shared_ptr<const modernCellFrame> prepareModernCells(double t, double scale, double aspect);

}  // namespace lw
