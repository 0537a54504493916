// The status line the timer tick writes for the bottom of the control window: scene, clock, show length,
// render time, projector state, then the optional parts in their fixed order.
#pragma once

#include <string>

#include "ui/ui_services.h"

namespace lw {

struct StatusInputs {
  ShowSnapshot show;
  bool projectorOpen = false;
  double musicBpm = 0;  // 0: not listening
  bool safeMode = false;
  std::string cameraJob;  // "" none
  double captureGauge = 0;
  std::string aiStatus;
  bool roomTooBright = false;
  bool indoor = false;
  bool noMonitor = false;
  std::string monitorStatus;
};

std::string statusLineFor(const StatusInputs& in);

// Gathers the inputs from the service slots.
StatusInputs currentStatusInputs();

}  // namespace lw
