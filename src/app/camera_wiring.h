// The camera's start-up wiring: the camera job arbiter's hooks (superseded check, hand-over, show pause),
// the frame users' hooks, and, under LW_SIM_CAMERA=1, a simulated camera that films the projector picture.
#pragma once

#include <string>

namespace lw {

void registerCameraHooks();
// The camera in the control window: the live view's button, the preview's picture and mouse, the wheel,
// and the camera quality test's service slots.
void wireCameraControls();

// The arbiter's acquire hook: a new non-passive job other than the live view starts only once no earlier
// camera session holds the driver (the running one is stopped first).
bool cameraHandOver(const std::string& name);

}  // namespace lw
