#include "calibration/calibration_state.h"

#include <atomic>

#include "camera/camera_jobs.h"

namespace lw {

namespace {

std::atomic<int> gFlows{0};  // open calibration flows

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

bool calibrationActive() { return gFlows.load() > 0 || cameraJobMeasuring(); }
void calibrationFlowOpen() { gFlows.fetch_add(1); }
void calibrationFlowClose() { gFlows.fetch_sub(1); }

}  // namespace lw
