// The projector-camera lookup tables made from a decode: per camera pixel its projector position, per
// projector pixel the camera position that sees it (triangles of neighbouring camera pixels splatted into
// projector space, then short gaps closed), the scene's white-minus-black colour resampled into projector
// pixels, how much of the projector the camera covers, and the direct and global light as a grid.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_run_records.h"

namespace lw {

struct vcLUTs {
  std::shared_ptr<vcGrid> Cam2Proj;   // camera W x H, 3 channels: u, v, confidence (NaN, NaN, 0 unusable)
  std::shared_ptr<vcGrid> Proj2Cam;   // projector size, 4 channels: x, y, weight, hits
  std::shared_ptr<vcGrid> ProjImage;  // projector size, 3 channels: white minus black at the camera position
  double Covered = 0;                 // share of projector pixels with a camera position
  std::int64_t Filled = 0;            // projector pixels whose position came from hole filling
};

struct vcLUTSettings {
  std::int64_t FillRadius = 3;
  float MinConf = 0.05f;
  double MaxEdge = 8;
};

vcLUTSettings vcLUTDefaults(std::int64_t fillRadius, float minConf, double maxEdge);
vcLUTs vcBuildLUTs(const vcDecodeResult& d, std::int64_t projW, std::int64_t projH, std::int64_t fillRadius,
                   float minConf, double maxEdge);
// Closes gaps of at most radius cells along rows and columns; returns the number of cells filled.
std::int64_t vcFillHoles(vcGrid& grid, std::vector<bool>& mask, std::int64_t radius);
vcGrid vcResampleToProj(const vcGrid& p2c, const std::vector<bool>& mask, const std::vector<float>& albedo,
                        std::int64_t camW, std::int64_t camH);
// Channel 0 direct light, channel 1 global light of every camera pixel.
vcGrid vcGlobalGrid(const vcDecodeResult& d);

}  // namespace lw
