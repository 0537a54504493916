// Puts back the camera settings an unfinished calibration run left changed (start-up, GUI thread).
#pragma once

namespace lw {

// Stand-in until the calibration runner exists: no run can have changed a camera, so nothing to restore.
void vcStartupRestore();

}  // namespace lw
