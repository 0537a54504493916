#include "app/calibration_wiring.h"

#include "app/app.h"
#include "app/camera_check.h"
#include "base/log.h"
#include "base/task.h"
#include "calibration/side_files.h"
#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "mapping/scan_files.h"
#include "platform/dialogs.h"
#include "ui/control_window.h"

namespace lw {

namespace fs = std::filesystem;

CalibEnv calibEnvFor(App& a) {
  CalibEnv env;
  a.settings().read([&env](const nativeSettings& s) {
    env.rig.camera = s.Camera;
    env.rig.aliases = s.CamIDAliases;
  });
  env.rig.activeID = camActiveID();
  env.rig.liveFrame = [] {
    const CamFrameView v = camLatest();
    return Size2{v.w, v.h};
  };
  env.yesNoDestructive = [](const std::string& title, const std::string& text) { return yesNoDestructive(title, text); };
  env.freshnessAfterCarry = a.services.freshnessAfterCarry;
  env.loadSurfaceCal = a.services.loadSurfaceCal;
  env.setPosePending = [&a](const std::string& pose) {
    std::lock_guard lk(a.poseMu);
    a.posePending = pose;
    a.poseChecked = false;
  };
  // The restore runs on the GUI thread; the revert's background task goes through the UI queue.
  env.setLastGoodNote = [&a](const std::string& note) { a.lastGoodNote = note; };
  return env;
}

RevertEnv revertEnvFor(App& a) {
  RevertEnv env;
  env.cal = calibEnvFor(a);
  env.cal.setLastGoodNote = [&a](const std::string& note) { ui([&a, note] { a.lastGoodNote = note; }); };
  env.projectPath = a.current().Path;
  env.player = a.pl.load();
  env.runningJob = a.services.currentJob;
  env.claimCamera = [] { return camJobStart("revert last good"); };
  env.releaseCamera = [] { camJobEnd(); };
  env.loadScan = [](const ScanRef& ref) -> Status {
    if (auto s = loadScan(ref); !s) return fail(s.error());
    return {};
  };
  return env;
}

void registerCalibrationServices(App& a) {
  a.services.applyOverlay = [&a](Project& p, const fs::path& path) { applyOverlay(p, path, calibEnvFor(a)); };
}

Task startRevertLastGood(App& a) {
  return goTask("revert last good", [env = revertEnvFor(a)] { revertLastGood(env); });
}

bool lastGoodExists(App& a) {
  const fs::path path = a.current().Path;
  if (path.empty()) return false;
  std::error_code ec;
  return fs::exists(lastGoodPath(path), ec) || fs::exists(lastGoodStatePath(path), ec);
}

}  // namespace lw
