// The room depth map as the simulations read it, and its loader.
//
// Stand-in: depth maps are not decoded in this build yet, so getDepthMap always fails and every simulation
// runs without depth, as a failed load already allows. The room-depth subsystem replaces the loader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

struct depthMap {
  int W = 0, H = 0;
  std::vector<float> V;             // W * H depths, row-major, top row first
  std::vector<std::uint8_t> Valid;  // per value; may be empty (no validity list)
};

Result<std::shared_ptr<const depthMap>> getDepthMap(const std::string& path);

}  // namespace lw
