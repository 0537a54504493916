// Scanning services camera measurements rely on: the control-step spreading and the cached exposure sweep.
// The projector-and-camera interface and the pattern state are in calibration/scan/pattern_protocol.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "camera/exposure_lock.h"
#include "calibration/scan/pattern_protocol.h"

namespace lw {

// Count values spread evenly over the whole steps of [minimum, maximum]: first the minimum, last the
// maximum step, repeats dropped; empty when maximum < minimum or count <= 0.
std::vector<int> controlSteps(int minimum, int maximum, int step, int count);

// The exposure sweep with its process-wide cache keyed by camera and frame size.
SweepOutcome exposureSweepCached(const scanIO& io, const CamSetter& setExposure, const CamSetter& setGain,
                                 const std::vector<int>& exposureSteps, const std::string& key,
                                 const std::vector<int>& gainSteps);
void clearExposureSweepCache();

// The locked camera's sweep for a scan: the camera's sweep with the steps and cached sweep above.
std::string scanSweepCamera(const scanIO& io);

}  // namespace lw
