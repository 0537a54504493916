#include "camera/camera_command.h"

#include <atomic>

namespace lw {
namespace {

std::atomic<std::uint64_t> gEpoch{1};
std::atomic<std::uint64_t> gTicket{0};

}  // namespace

CameraCommandToken cameraCommandNow() { return {gEpoch.load(), gTicket.load()}; }

CameraCommandToken cameraCommandBegin() { return {gEpoch.load(), ++gTicket}; }

bool cameraCommandSuperseded() { return false; }

bool cameraCommandCurrent(std::uint64_t epoch, std::uint64_t ticket) {
  return epoch == gEpoch.load() && ticket == gTicket.load() && !cameraCommandSuperseded();
}

}  // namespace lw
