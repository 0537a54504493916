// The process-wide camera-command token: an epoch and a ticket that a camera workflow captures when it
// starts. A workflow's token stays current while both still equal the process-wide values and no newer
// camera command has superseded it. The least form the project layer needs; camera jobs build on it.
#pragma once

#include <cstdint>
#include <functional>

#include "base/clock.h"
#include "base/task.h"

namespace lw {

struct CameraCommandToken {
  std::uint64_t epoch = 0;
  std::uint64_t ticket = 0;
};

// The current process-wide values.
CameraCommandToken cameraCommandNow();
// Starts a new camera command: the ticket moves on, so every earlier token stops being current.
CameraCommandToken cameraCommandBegin();
// Whether a newer camera command has replaced the current one.
bool cameraCommandSuperseded();
bool cameraCommandCurrent(std::uint64_t epoch, std::uint64_t ticket);

// Stops every queued camera command before it starts: the epoch moves on.
void cameraCommandStopAll();

// Runs fn on a background task once the single camera-command slot is free. A newer command supersedes
// this one while it still waits (it then gives up silently); the wait lasts at most 30 s, looked at every
// 200 ms, and a time-out logs that no new command started.
Task queueCameraCommand(std::function<void()> fn, Clock& clock = realClock());
inline constexpr const char* kCameraSlotTimeoutMsg =
    "New camera command stopped: previous workflow has not finished cleanup. No new command started; try again when "
    "it stops.";

}  // namespace lw
