// STAND-IN: the room 3D description the Zovo ideas build from an effect context (wall rectangle, wall depth,
// per-outline depth rectangles and a depth grid), as far as the room-aware effects read it. The builder
// arrives with the Zovo ideas family; until then nothing fills one outside tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lw {

struct t5Rect {
  double X0 = 0, V0 = 0, X1 = 0, V1 = 0, Depth = 0;
};

struct t5Room3D {
  std::vector<t5Rect> Rects;
  std::vector<float> Grid;  // GridW x GridH depths, row-major, 0..1
  std::int64_t GridW = 0, GridH = 0;
  std::array<double, 3> WallPlane{};
  double WallDepth = 0;
};

// The depth of the grid cell nearest (u, v), and whether there is one: u, v finite in 0..1, a grid of the
// stated size and a finite value there.
bool t5Room3DDepthAt(const t5Room3D& r, double u, double v, double& depth);

}  // namespace lw
