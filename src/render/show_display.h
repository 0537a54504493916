// STAND-IN for the projector's choice of show display until the renderer lands.
#pragma once

#include <string>
#include <vector>

#include "platform/monitor.h"

namespace lw {

struct ShowMonitorPick {
  int index = -1;  // -1: none
  std::string reason;
};

// The display to show on: the first one that is not primary, else the primary one.
ShowMonitorPick pickShowMonitor(const std::vector<Monitor>& mons, const std::string& savedMonitor);

}  // namespace lw
