#include "app/control_hooks.h"

#include "app/app.h"
#include "base/log.h"
#include "base/task.h"
#include "calibration/calibration_state.h"
#include "camera/camera_command.h"
#include "camera/camera_session.h"
#include "camera/exposure_lock.h"
#include "control/ctl_commands.h"
#include "render/projector_window.h"
#include "render/show_output.h"
#include "ui/control_window.h"

namespace lw {

std::shared_ptr<CtlHost> makeCtlHost(App& a) {
  auto host = std::make_shared<CtlHost>();
  host->post = [](std::function<void()> fn) { ui(std::move(fn)); };
  host->player = [&a] { return a.pl.load(); };
  host->version = kAppVersion;
  host->calibrationActive = [] { return calibrationActive(); };
  host->camJobRunning = [&a] { return a.services.camJobRunning && a.services.camJobRunning(); };
  host->cameraRunning = [] {
    auto s = camRunningSession();
    return s && camSessionAlive(*s);
  };

  // The projector window; the commands run these on the GUI thread.
  host->projectorOpen = [] { return showOutput().proj.load() != 0; };
  host->openProjector = [] { openProjector(showOutput()); };  // a refusal is logged by the opening itself
  host->closeProjector = [] { closeProjector(showOutput()); };

  // The calibration start stays empty until the dot calibration engine is part of the program, so
  // "calibrate" answers that calibration is unavailable instead of accepting a calibration that cannot run.
  host->stopAllCalibrations = [] { stopAllCalibrations(); };
  host->scanLockCamera = [] {
    ScanLockResult r = scanLockCamera();
    return std::pair<bool, std::string>{r.locked, r.report};
  };
  host->scanUnlockCamera = [] { scanUnlockCamera(); };
  host->resetCalibrationResult = [] {
    logf("Reset calibration: not available in this build; the mapping is unchanged.");
    return false;
  };
  return host;
}

}  // namespace lw
