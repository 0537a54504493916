#include "camera/camera_jobs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "base/log.h"

namespace lw {

namespace {

struct Arbiter {
  std::mutex acquireMu;  // serialises claim attempts, never held while waiting
  std::mutex stateMu;    // guards name and the job permit below
  // The following fields are protected by stateMu. The permit is a flag, not a thread-owned lock: the
  // holder may end its job on another task than the one that claimed it.
  bool permitTaken = false;
  std::string name;
};

Arbiter& arb() {
  static Arbiter a;
  return a;
}

std::atomic<bool> gMeasuring{false};
std::atomic<int> gGauge{-1};
std::atomic<Clock*> gClock{nullptr};
std::atomic<std::shared_ptr<const CameraJobHooks>> gHooks{std::make_shared<const CameraJobHooks>()};

Clock& jobClock() {
  Clock* c = gClock.load();
  return c ? *c : realClock();
}

bool superseded(const CameraJobHooks& h) { return h.superseded && h.superseded(); }

bool camJobAcquired(const std::string& name) {
  auto h = gHooks.load();
  if (h->acquire && !h->acquire(name)) {
    camJobEnd();
    return false;
  }
  if (cameraJobMeasures(name) && h->pauseShow) h->pauseShow(name);
  capProgress(0);
  return true;
}

}  // namespace

void setCameraJobHooks(CameraJobHooks hooks) { gHooks.store(std::make_shared<const CameraJobHooks>(std::move(hooks))); }
void setCameraJobClock(Clock* clock) { gClock.store(clock); }

bool cameraJobPassive(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kPassive = {
      "rig check", "passive drift check", "calibration watchdog", "closing the live view",
      "Pumpkin camera change watch", "Vesper Calibrate camera restore"};
  return std::find(kPassive.begin(), kPassive.end(), name) != kPassive.end();
}

bool cameraJobMeasures(std::string_view name) {
  std::string n(name);
  for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 14> kWords = {
      "calibrat",   "structured-light scan", "scan verify", "projector reach",           "dot comparison",
      "outline",    "keystone",              "focus assist", "rig check",                "fix drift",
      "lens",       "led position measurement", "current geometric dots", "auto setup fresh start"};
  for (auto w : kWords)
    if (n.find(w) != std::string::npos) return true;
  return false;
}

bool cameraJobMeasuring() { return gMeasuring.load(); }

bool camJobStart(const std::string& name) {
  using namespace std::chrono;
  return camJobStartWait(name, cameraJobPassive(name) ? nanoseconds(0) : nanoseconds(seconds(30)));
}

bool camJobStartWait(const std::string& name, std::chrono::nanoseconds wait) {
  auto hooks = gHooks.load();
  if (superseded(*hooks)) {
    logf("%s skipped: a newer camera command stopped this workflow.", name);
    return false;
  }
  Clock& clk = jobClock();
  const auto deadline = clk.now() + std::chrono::duration_cast<Clock::Duration>(wait);
  Arbiter& a = arb();
  for (bool first = true;; first = false) {
    if (superseded(*hooks)) {
      logf("%s stopped while waiting for camera cleanup.", name);
      return false;
    }
    std::string holder;
    bool got = false;
    {
      std::lock_guard acq(a.acquireMu);
      std::lock_guard st(a.stateMu);
      if (!a.permitTaken) {
        a.permitTaken = true;
        a.name = name;
        gMeasuring.store(cameraJobMeasures(name));
        got = true;
      } else {
        holder = a.name;
      }
    }
    if (got) return camJobAcquired(name);
    if (first) {
      if (cameraJobPassive(name)) return false;
      if (hooks->busy) hooks->busy(holder, name);
      logf("The camera is busy with %s - waiting up to %.0f seconds for it to finish...", holder,
           std::chrono::duration<double>(wait).count());
    }
    if (clk.now() > deadline) {
      logf("The camera is still busy with %s. Wait for it to finish (or stop it), then try again.", holder);
      return false;
    }
    clk.sleepFor(std::chrono::milliseconds(200));
  }
}

void camJobEnd() {
  Arbiter& a = arb();
  std::lock_guard st(a.stateMu);
  a.name.clear();
  gMeasuring.store(false);
  capProgressIdle();
  a.permitTaken = false;
}

CamJobState camJobStatus() {
  Arbiter& a = arb();
  std::lock_guard st(a.stateMu);
  return {a.name, !a.name.empty()};
}

void camJobAskHandOver(const std::string& requester) {
  auto h = gHooks.load();
  if (h->busy) h->busy(camJobStatus().name, requester);
}

bool camJobRunning() {
  Arbiter& a = arb();
  std::lock_guard st(a.stateMu);
  return a.permitTaken;
}

void capProgress(double f) {
  if (!(f >= 0)) f = 0;  // also NaN
  if (f > 1) f = 1;
  gGauge.store(static_cast<int>(1000.0 * f + 0.5));
}

void capProgressIdle() { gGauge.store(-1); }
int capProgressRaw() { return gGauge.load(); }

CapFraction capProgressFrac() {
  int v = gGauge.load();
  if (v < 0) return {};
  return {double(v) / 1000.0, true};
}

}  // namespace lw
