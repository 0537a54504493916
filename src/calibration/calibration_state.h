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
// True while a calibration flow is open or the camera job that holds the camera measures the projection
// (a guarded run by itself does not count).
bool calibrationActive();
// The flow count behind calibrationActive (calibrationFlowBegin of calibration/dots/calib_guard.h pairs them).
void calibrationFlowOpen();
void calibrationFlowClose();

}  // namespace lw
