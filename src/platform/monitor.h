// Displays attached to the desktop, with a stable identity naming the monitor itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct Monitor {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  std::string Name;
  bool Primary = false;
  std::string ID;
};

// The displays in the order the window system enumerates them; possibly empty. Never fails: a display
// that cannot be read is left out, a failure while listing logs "PANIC while listing displays: %v" and
// returns what was gathered so far.
std::vector<Monitor> listMonitors();

// Identity from a device-interface path: parts 2 and 3 of the "#"-separated path (hardware id and
// instance id) joined by "#"; with fewer than three parts the whole path.
std::string monitorStableIDFromPath(std::string_view deviceInterfacePath);

}  // namespace lw
