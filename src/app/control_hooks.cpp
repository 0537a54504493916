#include "app/control_hooks.h"

#include "app/app.h"
#include "base/log.h"
#include "base/task.h"
#include "calibration/calibration_state.h"
#include "camera/camera_command.h"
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

  // The projector window; the commands run these on the GUI thread.
  host->projectorOpen = [] { return showOutput().proj.load() != 0; };
  host->openProjector = [] { openProjector(showOutput()); };  // a refusal is logged by the opening itself
  host->closeProjector = [] { closeProjector(showOutput()); };

  // Stand-ins until the camera capture and the dot calibration engine are part of the program. The camera
  // slots stay empty: the status then reports no camera and "exposure_lock" answers that the capture path
  // has no camera controls.
  host->stopAllCalibrations = [] {
    cameraCommandBegin();  // supersedes every queued camera workflow
    logf("Stop all calibrations requested. Active and queued measurement workflows cancelled; waiting for owner "
         "cleanup. Saved outlines and calibration are not cleared.");
  };
  host->resetCalibrationResult = [] {
    logf("Reset calibration: not available in this build; the mapping is unchanged.");
    return false;
  };
  host->startCalibration = [](const std::string& mode) {
    goTask("local calibration", [mode] {
      logf("Local calibration (%s) could not run: the camera calibration engine is not available in this build.",
           mode);
    });
  };
  return host;
}

}  // namespace lw
