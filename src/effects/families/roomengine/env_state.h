// The live environment a surface's per-pixel effects can read: the ripple simulation's water height.
//
// Stand-in: only the read side the modern effects use (the height grid and its bilinear sample). The
// simulation's stepping, the glow world and the photo depth come with the room engines.
#pragma once

#include <array>

namespace lw {

// A 96 x 54 grid of water heights; cell (c, r) stands for the surface point (c / 95, r / 53).
struct EnvSim {
  static constexpr int kW = 96, kH = 54;
  std::array<double, kW * kH> cur{};  // row-major

  // Bilinear height at a surface point; u and v are limited to 0..1 first. A NaN coordinate reads 0.
  double Height(double u, double v) const;
};

struct EnvState {
  const EnvSim* Sim = nullptr;  // null when no simulation runs for the surface
};

}  // namespace lw
