// The process-wide camera-command token: an epoch and a ticket that a camera workflow captures when it
// starts. A workflow's token stays current while both still equal the process-wide values and no newer
// camera command has superseded it. The least form the project layer needs; camera jobs build on it.
#pragma once

#include <cstdint>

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

}  // namespace lw
