// The calibration side files' part of the application: the restore that the project switch runs on every
// load (applyOverlay), the "Revert good" command on a background task, and the rig a saved calibration is
// compared with (the settings' camera, the identity of the camera in use, the latest frame size).
#pragma once

#include "calibration/calib_restore.h"
#include "base/task.h"
#include "calibration/last_good_state.h"

namespace lw {

class App;

// The present rig and the application's slots, read now.
CalibEnv calibEnvFor(App& a);
RevertEnv revertEnvFor(App& a);
// Fills the project switch's applyOverlay slot.
void registerCalibrationServices(App& a);
// "Revert good": runs the revert on a background task.
Task startRevertLastGood(App& a);
// Whether the shown project has a last-good copy or state file.
bool lastGoodExists(App& a);

}  // namespace lw
