// A small stable-fluids grid without diffusion: each step carries the velocity and a density (smoke) field
// along the flow and makes the velocity divergence-free with a fixed number of relaxation sweeps. Cells can
// be solid obstacles. All arithmetic is in 32-bit floats; cell (x, y) is element x + y * W.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lw {

struct depthMap;

struct AirflowGrid {
  int W = 4, H = 4;
  // Velocity in grid widths (U) and grid heights (V) per second; positive V points towards higher rows.
  std::vector<float> U, V, U0, V0;
  std::vector<float> Density, Density0;
  std::vector<std::uint8_t> Solid;
  float Visc = 0.0001f, Diff = 0.0001f;  // kept for callers; Step uses neither

  // One solver step of dt seconds; nothing for dt <= 0.
  void Step(float dt);
  // Cells whose depth lies in (0.05, maxDepth) become solid and are zeroed; the others become free.
  void LoadObstaclesFromDepth(const depthMap* d, float maxDepth);
  // Adds to one cell's velocity and density; ignored outside the grid or on a solid cell.
  void AddWindForce(int x, int y, float du, float dv, float dd);

  void advectVelocity(float dt);
  void project();
  void advectDensity(float dt);
  float sampleBilinear(const std::vector<float>& f, float px, float py) const;

  std::size_t idx(int x, int y) const { return static_cast<std::size_t>(x + y * W); }
};

// A grid of at least 4 x 4 cells, all zero, nothing solid.
AirflowGrid NewAirflowGrid(int w, int h);

}  // namespace lw
