// The room's signed-distance volume, built from a depth map.
//
// Stand-in: the depth studies are not part of this build, so every map gives the default volume (all
// cells far from any surface). The anti effect libraries replace it.
#pragma once

#include <memory>
#include <vector>

#include "project/depth_map.h"

namespace lw {

struct roomSDF {
  int nx = 0, ny = 0, nz = 0;
  std::vector<float> d;  // nx * ny * nz distances
};

std::shared_ptr<const roomSDF> BuildRoomSDF(const depthMap* depth, int nx, int ny, int nz);

}  // namespace lw
