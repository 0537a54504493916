// The camera's start-up wiring: the camera job arbiter's hooks (superseded check, hand-over, show pause),
// the frame users' hooks, and, under LW_SIM_CAMERA=1, a simulated camera that films the projector picture.
#pragma once

namespace lw {

void registerCameraHooks();

}  // namespace lw
