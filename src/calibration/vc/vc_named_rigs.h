// Named simulated rigs shared by the calibration tests and benchmarks, each at test size (640 x 360 camera,
// 960 x 540 projector) or full size (1280 x 720, 1920 x 1080).
#pragma once

#include "calibration/vc/vc_sim_room.h"

namespace lw {

// Flat wall: the default camera and projector in front of one bare plastered wall and nothing else.
vcSimConfig vcFlatWallConfig(bool fullSize = false);

}  // namespace lw
