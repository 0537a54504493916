#include "control/ctl_commands.h"

#include <atomic>
#include <mutex>

#include "base/log.h"
#include "render/player.h"

namespace lw {

namespace {

std::mutex gHostMu;
std::shared_ptr<const CtlHost> gHost;
std::atomic<bool> gShutdown{false};
std::atomic<bool> gSlot{false};  // the admission slot: true while a request holds it

bool call(const std::function<bool()>& f) { return f && f(); }

ctlStatus playerStatus(const CtlHost& host, Player& pl) {
  ctlStatus s;
  s.Version = host.version;
  std::lock_guard lk(pl.mu);
  if (!pl.P) return s;
  s.Ok = true;
  s.Scene = static_cast<long long>(pl.idx) + 1;
  s.Scenes = static_cast<long long>(pl.P->sceneCount());
  if (pl.idx < pl.P->sceneCount()) s.Name = (*pl.P->scenes)[pl.idx].name;
  s.Paused = pl.paused;
  s.Black = pl.blackout;
  return s;
}

}  // namespace

void setCtlHost(std::shared_ptr<const CtlHost> host) {
  std::lock_guard lk(gHostMu);
  gHost = std::move(host);
}

std::shared_ptr<const CtlHost> ctlHost() {
  std::lock_guard lk(gHostMu);
  return gHost;
}

void ctlSetShutdown() { gShutdown = true; }
void ctlResetShutdownForTest() { gShutdown = false; }

std::string ctlQueueCall(const CancelToken& ctx, const std::function<void(std::function<void()>)>& post,
                         std::chrono::milliseconds limit, std::function<void()> job, std::function<void()> release,
                         Clock& clock) {
  struct Shared {
    std::atomic<int> state{0};  // 0 waiting, 1 running, 2 given up, 3 finished
    std::mutex mu;
    std::string outcome = "uncertain: started callback failed; do not retry";
    Signal done;
    std::function<void()> release;
    std::once_flag released;
    void doRelease() {
      std::call_once(released, [&] {
        if (release) release();
      });
    }
  };
  auto sh = std::make_shared<Shared>();
  sh->release = std::move(release);
  const auto deadline = clock.now() + limit;
  if (ctx.canceled()) {
    sh->doRelease();
    return "not admitted: request cancelled";
  }
  if (!post) {
    sh->doRelease();
    return "not admitted: queue full";
  }
  post([sh, job = std::move(job)] {
    int expected = 0;
    if (!sh->state.compare_exchange_strong(expected, 1)) return;
    struct Finish {
      Shared& s;
      ~Finish() {
        // The slot is freed before the waiter hears of the end, so a caller that sends its next request
        // as soon as this one returns is never refused as busy.
        s.state = 3;
        s.doRelease();
        s.done.fire();
      }
    } finish{*sh};
    try {
      job();
      std::lock_guard lk(sh->mu);
      sh->outcome = "completed";
    } catch (const std::exception& e) {
      logf("PANIC in control command: %v", std::string(e.what()));
    } catch (...) {
      logf("PANIC in control command: %v", std::string("unknown"));
    }
  });
  // Wait for the first of: done, deadline, cancellation.
  while (!sh->done.fired()) {
    auto now = clock.now();
    if (now >= deadline || ctx.canceled()) break;
    auto step = std::min<Clock::Duration>(deadline - now, std::chrono::milliseconds(10));
    sh->done.waitFor(step, clock);
  }
  auto outcome = [&] {
    std::lock_guard lk(sh->mu);
    return sh->outcome;
  };
  if (sh->done.fired()) return outcome();
  int expected = 0;
  if (sh->state.compare_exchange_strong(expected, 2)) {
    sh->doRelease();
    return "not admitted: cancelled before start";
  }
  if (sh->done.fired()) return outcome();
  return "uncertain: command started and may still finish; do not retry";
}

ctlStatus ctlApplyRequest(const CancelToken& ctx, const std::string& command, long long scene) {
  if (gShutdown) return ctlMessage("not admitted: app shutting down");
  bool expected = false;
  if (!gSlot.compare_exchange_strong(expected, true)) {
    return ctlMessage("not admitted: another control request is active");
  }
  auto host = ctlHost();
  if (!host) host = std::make_shared<CtlHost>();
  auto result = std::make_shared<ctlStatus>();
  Clock& clock = host->clock ? *host->clock : realClock();
  std::string outcome = ctlQueueCall(
      ctx, host->post, host->limit,
      [host, result, command, scene] {
        if (gShutdown) {
          *result = ctlMessage("not admitted: app shutting down");
          return;
        }
        *result = ctlApply(*host, command, scene);
      },
      [] { gSlot = false; }, clock);
  if (outcome == "completed") return *result;
  return ctlMessage(outcome, host->version);
}

ctlStatus ctlApplyQueued(const std::string& command, long long scene) { return ctlApplyRequest({}, command, scene); }

ctlStatus ctlFullStatus(const CtlHost& host) {
  ctlStatus s;
  s.Version = host.version;
  auto pl = host.player ? host.player() : nullptr;
  if (pl) {
    std::lock_guard lk(pl->mu);
    s.Ok = pl->P != nullptr;
    s.Scene = static_cast<long long>(pl->idx) + 1;
    s.Paused = pl->paused;
    s.Black = pl->blackout;
    if (pl->P) {
      s.Scenes = static_cast<long long>(pl->P->sceneCount());
      if (pl->idx < pl->P->sceneCount()) s.Name = (*pl->P->scenes)[pl->idx].name;
    }
    s.ProjOpen = call(host.projectorOpen);
    s.CamOpen = call(host.cameraRunning);
    if (pl->P) {
      const MapCfg& m = pl->P->map;
      s.Calibrated = !m.badCal && !m.mode.empty() && m.pairs && m.pairs->size() >= 4;
      s.CalibRMS = m.roughRms;
      s.CalibStatus = m.mode;
    }
    if (call(host.camJobRunning)) s.CalibStatus = "busy";
    s.FrameMs = pl->LastMs;
    if (pl->AvgMs > 0) s.EstFPSRenderWork = 1000.0 / pl->AvgMs;
  }
  s.CalibrationActive = call(host.calibrationActive);
  return s;
}

ctlStatus ctlApply(const CtlHost& host, const std::string& command, long long scene) {
  auto pl = host.player ? host.player() : nullptr;
  if (!pl) return ctlMessage("", host.version);
  ctlStatus ps = playerStatus(host, *pl);
  if (!ps.Ok) return ps;
  const bool busy = call(host.calibrationActive) || call(host.camJobRunning);
  auto refuse = [&](const char* why) { return ctlMessage(why, host.version); };
  const bool steers = command == "next" || command == "prev" || command == "play" || command == "pause" ||
                      command == "black" || command == "white" || scene > 0;
  if (steers && pl->ExportOwned()) return refuse(kExportOwnsPlayerMsg);
  if (command == "next" || command == "prev") {
    pl->Next(command == "next" ? 1 : -1, true);
  } else if (command == "play") {
    pl->ResumeShow();
  } else if (command == "pause") {
    pl->SetPaused(true);
  } else if (command == "black" || command == "white") {
    pl->SetBlackout(command == "black");
  } else if (command == "calib_stop") {
    if (host.stopAllCalibrations) host.stopAllCalibrations();
  } else if (command == "projector_open" || command == "projector_close") {
    if (busy) return refuse("finish calibration before changing projector");
    const bool open = call(host.projectorOpen);
    if (command == "projector_open" && !open && host.openProjector) host.openProjector();
    if (command == "projector_close" && open && host.closeProjector) host.closeProjector();
  } else if (command == "calibrate" || command == "calibrate_super") {
    if (busy) return refuse("camera/calibration already busy");
    if (!host.startCalibration) return refuse(kCalibrationUnavailableMsg);
    host.startCalibration(command == "calibrate_super" ? "super" : "quick");
    ps.Message = "accepted: calibration started asynchronously; inspect calibration_active and app log for outcome";
    ps.CalibrationActive = true;
    return ps;
  } else if (command == "calib_reset") {
    if (busy) return refuse("finish calibration before reset");
    const bool ok = call(host.resetCalibrationResult);
    ps = playerStatus(host, *pl);
    ps.Ok = ok;
    if (!ok) ps.Message = "reset cancelled or failed; inspect app log";
    return ps;
  } else if (command == "exposure_lock" || command == "exposure_unlock") {
    if (busy) return refuse("camera job owns exposure");
    if (command == "exposure_lock") {
      auto r = host.scanLockCamera ? host.scanLockCamera()
                                   : std::pair<bool, std::string>{
                                         false, "Camera controls unavailable on this capture path; no lock verified."};
      ps = playerStatus(host, *pl);
      ps.Ok = r.first;
      ps.Message = r.second;
      return ps;
    }
    if (host.scanUnlockCamera) host.scanUnlockCamera();
    ps = playerStatus(host, *pl);
    ps.Message = "exposure restore requested; hardware restoration not certified by this response";
    return ps;
  }
  if (scene > 0) pl->Select(scene - 1);
  if (!command.empty() || scene > 0) {
    logf("Control socket: %s %s", command, scene > 0 ? format("scene %d", scene) : std::string());
  }
  return ctlFullStatus(host);
}

}  // namespace lw
