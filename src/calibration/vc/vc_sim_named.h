// The named simulated rigs every calibration test and the accuracy benchmark share: the flat wall (built by
// vc_named_rigs), a corner with a box in front of it, the flat wall seen by a rig turned about 10 degrees off
// square, and the furnished default room; each at test size (640 x 360 camera, 960 x 540 projector) or full
// size (1280 x 720, 1920 x 1080).
#pragma once

#include <string_view>
#include <vector>

#include "calibration/vc/vc_sim_room.h"

namespace lw {

enum class vcNamedRig {
  FlatWall,
  CornerAndBox,
  TiltedPose,
  DefaultRoom,
};

// "flat wall", "corner and box", "tilted pose", "default room".
std::string_view vcNamedRigName(vcNamedRig r);
std::vector<vcNamedRig> vcNamedRigs();
// The rig's configuration with the simulator's default camera model (noise on, no faults).
vcSimConfig vcNamedRigConfig(vcNamedRig r, bool fullSize);
// The built-in camera placement turned by yaw radians about the vertical through the camera.
vcSimPose vcSimCameraTurned(double yaw);

}  // namespace lw
