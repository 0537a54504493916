// STAND-IN: the environment state of the live room effects, as far as the room-aware effects read it: its
// depth source, which turns the room photo's luminance into a pseudo-depth and a normal, and the ripple
// simulation's water height. Stepping the simulations and the world that share the record arrive with the
// room engines; until then nothing fills one outside tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lw {

struct EnvDepth {
  std::int64_t W = 0, H = 0;
  std::vector<float> Lum;  // the photo's luminance, W x H, row-major, 0..1; empty without a photo

  bool HasPhoto() const;
  // Photo luminance at the nearest pixel; 0.5 without a photo.
  double Depth(double u, double v) const;
  // From the luminance gradient; (0, 0, 1) without a photo. Not normalised.
  void Normal(double u, double v, double& nx, double& ny, double& nz) const;
};

// A 96 x 54 grid of water heights; cell (c, r) stands for the surface point (c / 95, r / 53).
struct EnvSim {
  static constexpr int kW = 96, kH = 54;
  std::array<double, kW * kH> cur{};  // row-major

  // Bilinear height at a surface point; u and v are limited to 0..1 first. A NaN coordinate reads 0.
  double Height(double u, double v) const;
};

struct EnvState {
  EnvDepth Depth;
  const EnvSim* Sim = nullptr;  // null when no simulation runs for the surface
};

}  // namespace lw
