// The scan I/O on the real projector window and camera: each pattern method marks the camera's
// pattern-change time and commits under the token announced for it (the token is used by exactly one
// commit); Gray averages fresh frames and notes the camera frames it covered; the exposure and still waits
// settle the camera. Every optional companion of the pattern protocol is offered.
#pragma once

#include "calibration/scan/pattern_protocol.h"

namespace lw {

// A new scan I/O with its own announced token. Gray and Sleep check for a calibration stop.
scanIO winScanIO(Clock& clock = realClock());

// The mean sample of a picture, 0 for an empty one.
double meanGray(const gray32& g);
// Waits firstWait, then takes fresh frames until two consecutive means (the first above 0) differ by less
// than 1.5 grey levels: true; false at the limit (checked between frames) or for a missing frame.
Result<bool> meanSettle(Clock& clock, std::chrono::milliseconds firstWait, std::chrono::milliseconds limit);

// Mean absolute difference of the samples at 0, step, 2·step, ...; 1e9 when the pictures cannot be compared.
double frameShift(const gray32& a, const gray32& b, int step);

}  // namespace lw
