#include "camera/camera_command.h"

#include <atomic>
#include <mutex>

#include "base/log.h"

namespace lw {
namespace {

std::atomic<std::uint64_t> gEpoch{1};
std::atomic<std::uint64_t> gTicket{0};
std::atomic<std::uint64_t> gQueued{0};  // the newest queued camera command
std::mutex gSlotMu;
bool gSlotBusy = false;  // guarded by gSlotMu

}  // namespace

CameraCommandToken cameraCommandNow() { return {gEpoch.load(), gTicket.load()}; }

CameraCommandToken cameraCommandBegin() { return {gEpoch.load(), ++gTicket}; }

bool cameraCommandSuperseded() { return false; }

bool cameraCommandCurrent(std::uint64_t epoch, std::uint64_t ticket) {
  return epoch == gEpoch.load() && ticket == gTicket.load() && !cameraCommandSuperseded();
}

void cameraCommandStopAll() { ++gEpoch; }

Task queueCameraCommand(std::function<void()> fn, Clock& clock) {
  const std::uint64_t epoch = gEpoch.load(), mine = ++gQueued;
  return goTask("camera command", [fn = std::move(fn), epoch, mine, &clock] {
    const Clock::TimePoint deadline = clock.now() + std::chrono::seconds(30);
    for (;;) {
      if (gEpoch.load() != epoch || gQueued.load() != mine) return;  // stopped or superseded
      {
        std::lock_guard g(gSlotMu);
        if (!gSlotBusy) {
          gSlotBusy = true;
          break;
        }
      }
      if (clock.now() >= deadline) {
        logf("%s", kCameraSlotTimeoutMsg);
        return;
      }
      clock.sleepFor(std::chrono::milliseconds(200));
    }
    struct Release {
      ~Release() {
        std::lock_guard g(gSlotMu);
        gSlotBusy = false;
      }
    } release;
    cameraCommandBegin();
    fn();
  });
}

}  // namespace lw
