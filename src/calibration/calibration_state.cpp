#include "calibration/calibration_state.h"

#include <atomic>

#include "base/data_dir.h"
#include "camera/camera_jobs.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> gActive{false};

fs::path sideFile(const fs::path& projectPath, const char* suffix) {
  return dataDir() / "native-maps" / (projectPath.stem().string() + suffix);
}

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

fs::path calibPath(const fs::path& p) { return sideFile(p, ".calib.json"); }
fs::path surfCalPath(const fs::path& p) { return sideFile(p, ".surfcal.json"); }
fs::path surfCalStatsPath(const fs::path& p) { return sideFile(p, ".surfcal-stats.json"); }
fs::path surfCalCandPath(const fs::path& p) { return sideFile(p, ".surfcal-candidates.json"); }
fs::path overlayPath(const fs::path& p) { return sideFile(p, ".corners.json"); }
fs::path zeziCalPath(const fs::path& p) { return sideFile(p, ".opuscal.json"); }

std::vector<fs::path> calibrationStateFiles(const fs::path& p) {
  return {overlayPath(p), surfCalPath(p), surfCalStatsPath(p), surfCalCandPath(p), calibPath(p)};
}

}  // namespace lw
