// The dot calibration's projector and camera: the scan I/O with dots at the pattern gain, tinted dots and
// its own exposure settle, plus the pose sample taken with it.
#pragma once

#include <array>
#include <atomic>
#include <optional>

#include "calibration/scan/pattern_protocol.h"

namespace lw {

struct calibIO : scanIO {
  std::function<void(const std::vector<PatternPoint>& pts, double r, PatternTint tint)> DotsTint;
};

// Set while the camera's exposure is locked for measuring: the settle then only waits 32 ms.
std::atomic<bool>& calibExposureLocked();

// winScanIO whose Dots follow the pattern gain, with DotsTint, White and ShowPlane (Plane) at the gain and
// a settle of at most 320 ms that needs one stable pair of frame means.
calibIO winCalibIO(Clock& clock = realClock());

// The 256-byte fingerprint of the rig's pose: dark and fully lit pictures, their difference, its block
// means. None when a picture could not be taken; a stop or a lost camera is returned as the error.
Result<std::optional<std::array<std::uint8_t, 256>>> poseSample(const calibIO& io);

}  // namespace lw
