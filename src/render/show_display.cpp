#include "render/show_display.h"

namespace lw {

ShowMonitorPick pickShowMonitor(const std::vector<Monitor>& mons, const std::string& savedMonitor) {
  for (std::size_t i = 0; i < mons.size(); ++i) {
    if (!savedMonitor.empty() && (mons[i].ID == savedMonitor || mons[i].Name == savedMonitor)) {
      return {static_cast<int>(i), "the saved show display"};
    }
  }
  for (std::size_t i = 0; i < mons.size(); ++i) {
    if (!mons[i].Primary) return {static_cast<int>(i), "the first secondary display"};
  }
  if (!mons.empty()) return {0, "the only display"};
  return {};
}

}  // namespace lw
