#include "app/camera_wiring.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "app/app.h"
#include "app/camera_quality_run.h"
#include "app/capture_binding.h"
#include "base/log.h"
#include "calibration/scan/scan_services.h"
#include "camera/camera_command.h"
#include "camera/exposure_lock.h"
#include "camera/live_view.h"
#include "ui/command_dispatch.h"
#include "ui/control_window.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"
#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"
#include "render/player.h"
#include "render/show_output.h"

namespace lw {

namespace {

// Pauses the show for a measuring job; the show never resumes by itself.
void calibrationPause(const std::string& reason) {
  std::shared_ptr<Player> pl = app().pl.load();
  if (!pl) return;
  bool was;
  {
    std::lock_guard lk(pl->mu);
    was = pl->paused;
  }
  pl->SetPaused(true);
  {
    std::lock_guard lk(pl->mu);
    pl->calibrationPaused = true;
  }
  if (!was) logf("Show paused for %s. Press Play when ready; it will not resume automatically.", reason);
}

// The generic stop: features that hold the camera without their own stop are told through the log; the
// calibration engines and pages that listen for a stop request join here once they are part of the
// program.
void cameraBusy(const std::string& holder, const std::string& requester) {
  logf("Camera handover: stopping %s before %s; waiting for camera and projector restoration.", holder, requester);
}

}  // namespace

bool cameraHandOver(const std::string& name) {
  if (cameraJobPassive(name) || name == "the live view") return true;
  if (auto s = camRunningSession()) {
    liveViewHandOver();
    stopCameraOwned(s);
    if (camSessionAlive(*s)) {
      logf("Camera handover refused: the previous camera driver has not released. No new command started.");
      return false;
    }
  }
  if (camDriverReleased()) return true;
  logf("Camera handover refused: previous camera worker still owns its driver. Nothing new started.");
  return false;
}

namespace {

// A camera that sees exactly the projector's picture, scaled to 640x480.
SimulatedCamera projectorCamera() {
  SimulatedCamera c;
  c.name = "Simulated camera";
  c.path = "\\\\?\\usb#vid_1d6b&pid_0102&mi_00#simulated#{v4l}";
  c.frame = [](std::uint64_t, std::vector<std::uint8_t>& bgr) {
    ShowOutput& so = showOutput();
    std::lock_guard lk(so.presMu);
    if (!so.pres || so.pres->W <= 0 || so.pres->H <= 0) return true;  // black until the projector paints
    const Frame& f = *so.pres;
    for (int y = 0; y < 480; ++y) {
      const std::int64_t sy = y * f.H / 480;
      for (int x = 0; x < 640; ++x) {
        const std::int64_t sx = x * f.W / 640;
        const std::uint8_t* p = &f.Pix[std::size_t((sy * f.W + sx) * 4)];
        std::uint8_t* o = &bgr[std::size_t(y * 640 + x) * 3];
        o[0] = p[0];
        o[1] = p[1];
        o[2] = p[2];
      }
    }
    return true;
  };
  return c;
}

}  // namespace

void wireCameraControls() {
  registerCommand(670, "Webcam live view", [] { goTask("live view", toggleLiveCam); });
  ShowOutput& out = showOutput();
  out.hooks.previewPicture = []() -> std::optional<Frame> {
    if (!liveCamOn.load()) return std::nullopt;
    return camLiveFrameViewSeq().first;
  };
  out.hooks.previewMouse = [](const WindowEvent& ev, int cw, int ch) { return liveViewMouse(ev, cw, ch); };
  uiServices().previewWheel = [](int delta, int x, int y, int l, int t, int w, int h) {
    return liveCamOn.load() && liveZoomWheel(delta, x, y, l, t, w, h);
  };
  uiServices().show.liveViewOn = [] { return liveCamOn.load(); };
  if (!uiServices().calibration.stopAllCalibrations) uiServices().calibration.stopAllCalibrations = stopAllCalibrations;
  uiServices().cameraTest.start = [] { startCamTest(app()); };
  uiServices().cameraTest.useWinner = [] { useCamTestWinner(app()); };
  setLiveViewHoverClear([] { ui([] {
    std::lock_guard lk(uiSt().mu);
    uiSt().hover = -1;
  }); });
}

void registerCameraHooks() {
  CameraJobHooks h;
  h.superseded = [] { return cameraCommandSuperseded(); };
  h.busy = cameraBusy;
  h.acquire = cameraHandOver;
  h.pauseShow = calibrationPause;
  setCameraJobHooks(std::move(h));
  app().services.camJobRunning = [] { return camJobRunning(); };
  CalibrationStopHooks stop;
  stop.dualCancel = [] {
    if (app().services.dualCancel) app().services.dualCancel();
  };
  setCalibrationStopHooks(std::move(stop));
  // The scan patterns are drawn over the show and their paints stamped.
  ShowOutput& out = showOutput();
  out.hooks.drawPattern = [](Frame& pres) { return patternState().drawLocked(pres); };
  out.hooks.patternPresented = [](const PatternToken& tok, Clock::TimePoint at) {
    stampPresent(tok, at);
    capturePaintLocked(at, tok);
  };
  // Camera settings a run that ended holding a scan lock left behind.
  restoreCameraControlJournal();
  const char* sim = std::getenv("LW_SIM_CAMERA");
  if (sim && std::string(sim) == "1") setCameraSystem(makeHeadlessCameraSystem({projectorCamera()}));
}

}  // namespace lw
