#include "calibration/calibration_state.h"

#include <atomic>

#include "camera/camera_jobs.h"

namespace lw {

namespace {

std::atomic<bool> gActive{false};

}  // namespace

std::mutex& mappingLock() {
  static std::mutex m;
  return m;
}

bool calibStateAdmit() { return mappingLock().try_lock(); }

std::mutex& calibrationOwnerLock() {
  static std::mutex m;
  return m;
}

bool calibrationActive() { return gActive.load() || cameraJobMeasuring(); }
void setCalibrationActive(bool on) { gActive.store(on); }

}  // namespace lw
