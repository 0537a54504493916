// The synthetic camera (LW_FAKE_CAMERA=1): what a fixed, slightly tilted 640x480 camera would see of the
// pattern now projected, so calibration and scans run end to end without a device.
#pragma once

#include "calibration/scan/pattern_protocol.h"

namespace lw {

// A dim room (20), the lit pattern (20 + 200·light) and the dots (170); values are not clamped.
gray32 fakeGray();
// The same for a given pattern (fakeGray reads the active one under the presentation lock).
gray32 fakeGrayOf(const PatternValue& p);

// The synthetic camera mode, read from LW_FAKE_CAMERA once; tests switch it.
bool fakeCameraMode();
void setFakeCameraMode(bool on);

}  // namespace lw
