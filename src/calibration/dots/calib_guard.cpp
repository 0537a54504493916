#include "calibration/dots/calib_guard.h"

#include <atomic>
#include <mutex>

#include "base/log.h"
#include "base/task.h"
#include "calibration/calibration_state.h"
#include "calibration/scan/pattern_protocol.h"
#include "camera/camera_frames_use.h"
#include "camera/camera_session.h"
#include "render/show_output.h"

namespace lw {

const Error errCalStopped = Error::sentinel("calibration stopped");

namespace {

std::atomic<bool> gStop{false};
std::atomic<int> gRunning{0};  // active guarded runs

std::mutex gHookMu;
std::function<bool()> gStopHook;                       // guarded by gHookMu
std::function<void(const std::string&)> gPauseHook;   // guarded by gHookMu

void report(const std::string& name, const Status& unwinding) {
  if (unwinding) return;
  const Error& e = unwinding.error();
  if (errorIs(e, errCalStopped)) {
    logf("%s stopped. Nothing was changed; your previous calibration is still in use.", name);
  } else if (errorIs(e, errCamLost)) {
    if (camRunningSession()) {
      logf("%s stopped: the camera stopped sending pictures (it may have been unplugged, or another program may be "
           "using it). Nothing was changed.",
           name);
    } else {
      logf("%s stopped: no camera session was running, so no pictures arrived. Nothing was changed.", name);
    }
  }
}

}  // namespace

Status calCheckStop() {
  if (gStop.load()) return fail(errCalStopped);
  std::function<bool()> hook;
  {
    std::lock_guard lk(gHookMu);
    hook = gStopHook;
  }
  if (hook && hook()) return fail(errCalStopped);
  return {};
}

void stopCalibration() {
  if (gRunning.load() > 0) {
    gStop.store(true);
    logf("Stopping calibration...");
  } else {
    logf("No calibration is running.");
  }
}

bool calRunning() { return gRunning.load() > 0; }

void setCalStopHook(std::function<bool()> hook) {
  std::lock_guard lk(gHookMu);
  gStopHook = std::move(hook);
}

void setCalPauseHook(std::function<void(const std::string&)> hook) {
  std::lock_guard lk(gHookMu);
  gPauseHook = std::move(hook);
}

void calibrationPause(const std::string& reason) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lk(gHookMu);
    hook = gPauseHook;
  }
  if (hook) hook(reason);
}

CalGuardEnd calGuardStop(const std::string& name, std::function<void()> stop) {
  calibrationPause(name);
  // A second guarded run leaves a stop already requested for the first one in place.
  if (gRunning.fetch_add(1) == 0) gStop.store(false);
  return [name, stop = std::move(stop), ended = std::make_shared<std::atomic<bool>>(false)](const Status& unwinding) {
    if (ended->exchange(true)) return;
    if (gRunning.fetch_sub(1) == 1) gStop.store(false);
    {
      ShowOutput& out = showOutput();
      std::lock_guard lk(out.presMu);
      patternState().clearLocked();
      out.presTok = {};
    }
    if (stop) stop();
    report(name, unwinding);
  };
}

CalGuardEnd calGuard(const std::string& name) { return calGuardStop(name, [] { stopCamera(); }); }

Status calGuardedRun(const std::string& name, std::function<void()> stop, const std::function<Status()>& body) {
  CalGuardEnd end = calGuardStop(name, std::move(stop));
  Status st;
  if (!runGuarded(name, [&] { st = body(); })) st = fail("fault");
  end(st);
  return st;
}

std::function<void()> calibrationFlowBegin(const std::string& reason) {
  calibrationFlowOpen();
  calibrationPause(reason);
  return [ended = std::make_shared<std::atomic<bool>>(false)] {
    if (!ended->exchange(true)) calibrationFlowClose();
  };
}

}  // namespace lw
