#include "camera/camera_command.h"

#include <atomic>
#include <mutex>

#include "base/hook_slot.h"
#include "base/log.h"
#include "camera/camera_jobs.h"
#include "camera/camera_shared.h"

namespace lw {
namespace {

std::mutex gCounterMu;  // serialises the increments of the counter and the generation
std::atomic<std::uint64_t> gCounter{0};
std::atomic<std::uint64_t> gGeneration{0};
std::atomic<std::uint64_t> gActive{0};
// Held by the task that runs a command's function; only ever taken with try_lock. Never taken while
// gCounterMu is held.
std::mutex gCommandMu;

HookSlot<CalibrationStopHooks>& stopHooks() {
  static HookSlot<CalibrationStopHooks> s;
  return s;
}

void call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

CameraCommandToken cameraCommandNow() { return {gGeneration.load(), gCounter.load()}; }

CameraCommandToken cameraCommandBegin() {
  std::lock_guard lk(gCounterMu);
  return {gGeneration.load(), ++gCounter};
}

bool cameraCommandSuperseded() {
  const std::uint64_t a = gActive.load();
  return a != 0 && a != gCounter.load();
}

bool cameraCommandCurrent(std::uint64_t epoch, std::uint64_t ticket) {
  return epoch == gGeneration.load() && ticket == gCounter.load();
}

void cameraCommandStopAll() {
  std::lock_guard lk(gCounterMu);
  ++gGeneration;
  ++gCounter;
}

std::uint64_t cameraCommandActive() { return gActive.load(); }

namespace {

// Runs fn as command number n once the command lock is free, unless c is cancelled or a newer command
// is requested first.
void runCommand(std::uint64_t n, const CancelToken& c, const std::function<void()>& fn, Clock& clock) {
  const Clock::TimePoint deadline = clock.now() + std::chrono::seconds(30);
  bool askedHandOver = false;
  std::unique_lock lock(gCommandMu, std::defer_lock);
  while (!lock.try_lock()) {
    if (c.canceled() || gCounter.load() != n) return;
    if (!askedHandOver) {
      askedHandOver = true;
      camJobAskHandOver("new camera command");
    }
    if (clock.now() > deadline) {
      logf("%s", kCameraSlotTimeoutMsg);
      return;
    }
    clock.sleepFor(std::chrono::milliseconds(200));
  }
  if (c.canceled() || gCounter.load() != n) return;
  struct Active {
    explicit Active(std::uint64_t v) { gActive.store(v); }
    ~Active() { gActive.store(0); }  // before the command lock is released, also when fn throws
  } active(n);
  fn();
}

}  // namespace

void cameraCommandContext(const CancelToken& c, const std::function<void()>& fn, Clock& clock) {
  if (c.canceled()) return;
  runCommand(cameraCommandBegin().ticket, c, fn, clock);
}

void cameraCommand(const std::function<void()>& fn, Clock& clock) { cameraCommandContext(CancelToken{}, fn, clock); }

Task queueCameraCommand(std::function<void()> fn, Clock& clock) {
  // The number is taken when the command is asked for, so of two commands queued one after the other the
  // later one wins whichever task starts first.
  const CameraCommandToken t = cameraCommandBegin();
  return goTask("camera command", [fn = std::move(fn), t, &clock] {
    if (gGeneration.load() != t.epoch) return;
    runCommand(
        t.ticket, CancelToken{},
        [&] {
          if (gGeneration.load() == t.epoch) fn();
        },
        clock);
  });
}

void setCalibrationStopHooks(CalibrationStopHooks h) { stopHooks().set(std::move(h)); }

void stopAllCalibrations() {
  auto h = stopHooks().get();
  call(h->dualCancel);
  cameraCommandStopAll();
  call(h->calibrationStop);
  call(h->vesperStop);
  call(h->pumpkinCancel);
  call(h->pumpkinSelectionCancel);
  (void)focusAssistStop().tryPut();
  call(h->dropReachPermit);
  if (h->advancedDotSet) h->advancedDotSet(kAdvancedDotStoppingMsg);
  logf("%s", kStopAllMsg);
}

}  // namespace lw
