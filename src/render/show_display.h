// Which display the show window goes to: the start-up pick from the saved choice, the resolution of the
// control window's selection when the window opens, and the stamp file that says the show window was
// open when a run ended.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "platform/monitor.h"

namespace lw {

// The picker's view of one display.
struct monView {
  std::string Name;
  int W = 0, H = 0;
  bool Primary = false;
  std::string ID;
};
std::vector<monView> monViewsOf(const std::vector<Monitor>& mons);

struct ShowMonitorPick {
  int index = -1;  // -1: none fits
  std::string reason;
};

// The start-up choice from the saved display name and id, the explicit-pick flag and the saved size.
ShowMonitorPick pickProjector(const std::vector<monView>& views, const std::string& savedName,
                              const std::string& savedID, bool userPicked, int savedW, int savedH);

// The display to open on from the control window's selected index and the saved name and id; -1 when none.
int resolveMonIdx(const std::vector<monView>& views, int selected, const std::string& savedName,
                  const std::string& savedID);

struct nativeSettings;
// pickProjector over mons with the saved choice of st.
ShowMonitorPick pickShowMonitor(const std::vector<Monitor>& mons, const nativeSettings& st);

// The stamp file "show-window-open.stamp" in a data folder.
std::filesystem::path showOpenStampPath(const std::filesystem::path& dataDir);
// Writes the local time of clock ("YYYY-MM-DD hh:mm:ss", no line end), readable by all (0644). Failures
// are ignored.
void writeShowOpenStamp(const std::filesystem::path& dataDir, const Clock& clock = realClock());
// The stamp's content; empty when there is none or it cannot be read.
std::string showOpenStamp(const std::filesystem::path& dataDir);
void clearShowOpenStamp(const std::filesystem::path& dataDir);

}  // namespace lw
