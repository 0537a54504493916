// Calibration state the project layer touches: the process-wide mapping and calibration-owner locks (the
// side files of a project are in calibration/side_files.h). The least form the project layer needs; the
// calibration engines build on it.
#pragma once

#include <mutex>

namespace lw {

// Held by every change of a project's mapping and calibration.
std::mutex& mappingLock();
// Takes the mapping lock without waiting; true when taken (the caller then releases it).
bool calibStateAdmit();
// The lock under which calibration-owned results are committed.
std::mutex& calibrationOwnerLock();
// True while a calibration flow is marked active or a measuring flow runs.
bool calibrationActive();
void setCalibrationActive(bool on);

}  // namespace lw
