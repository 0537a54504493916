// STAND-IN: the environment state of the live room effects, as far as the room-aware effects read it: its
// depth source, which turns the room photo's luminance into a pseudo-depth and a normal. The simulations
// and the world that share the record arrive with the room engines; until then nothing fills one outside
// tests.
#pragma once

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

struct EnvState {
  EnvDepth Depth;
};

}  // namespace lw
