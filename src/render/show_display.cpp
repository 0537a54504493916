#include "render/show_display.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/settings.h"
#include "platform/file_system.h"

namespace lw {

std::vector<monView> monViewsOf(const std::vector<Monitor>& mons) {
  std::vector<monView> out;
  out.reserve(mons.size());
  for (const Monitor& m : mons) out.push_back(monView{m.Name, m.W, m.H, m.Primary, m.ID});
  return out;
}

ShowMonitorPick pickProjector(const std::vector<monView>& views, const std::string& savedName,
                              const std::string& savedID, bool userPicked, int savedW, int savedH) {
  int found = -1;
  if (!savedID.empty()) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (!views[i].ID.empty() && views[i].ID == savedID) {
        found = static_cast<int>(i);
        break;
      }
    }
  }
  if (found < 0) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      const monView& v = views[i];
      if (v.Name != savedName) continue;
      if (!v.ID.empty() && !savedID.empty() && v.ID != savedID) continue;
      if (savedID.empty() && savedW > 0 && (v.W != savedW || v.H != savedH)) continue;
      found = static_cast<int>(i);
      break;
    }
  }
  if (found >= 0) {
    const bool primary = views[static_cast<std::size_t>(found)].Primary;
    if (userPicked) {
      return {found, primary ? "the projector display you chose (now also your main screen)"
                             : "the projector display you chose"};
    }
    if (!primary) return {found, "the display you used last time"};
  }
  int best = -1;
  std::int64_t bestArea = -1;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].Primary) continue;
    const std::int64_t area = static_cast<std::int64_t>(views[i].W) * views[i].H;
    if (area > bestArea) {
      best = static_cast<int>(i);
      bestArea = area;
    }
  }
  if (best < 0) return {-1, "no free display (every connected display is the main screen)"};
  if (found >= 0) {
    return {best, "the display you used last time is now your MAIN screen, so the biggest other display was picked"};
  }
  if (!savedName.empty()) {
    return {best,
            "the display you used last time is not connected (displays may have been renumbered), so the biggest "
            "other display was picked"};
  }
  return {best, "the biggest non-main display"};
}

int resolveMonIdx(const std::vector<monView>& views, int selected, const std::string& savedName,
                  const std::string& savedID) {
  const bool inRange = selected >= 0 && static_cast<std::size_t>(selected) < views.size();
  if (inRange) {
    const monView& v = views[static_cast<std::size_t>(selected)];
    const bool idOK = savedID.empty() || v.ID.empty() || v.ID == savedID;
    const bool nameOK = savedName.empty() || savedName == v.Name || !savedID.empty();
    if (idOK && nameOK) return selected;
  }
  if (!savedID.empty()) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (views[i].ID == savedID) return static_cast<int>(i);
    }
  } else if (!savedName.empty()) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      if (views[i].Name == savedName) return static_cast<int>(i);
    }
  }
  return inRange ? selected : -1;
}

ShowMonitorPick pickShowMonitor(const std::vector<Monitor>& mons, const nativeSettings& st) {
  return pickProjector(monViewsOf(mons), st.Monitor, st.MonitorID, st.MonitorPick, st.MonitorWH[0],
                       st.MonitorWH[1]);
}

std::filesystem::path showOpenStampPath(const std::filesystem::path& dataDir) {
  return dataDir / "show-window-open.stamp";
}

void writeShowOpenStamp(const std::filesystem::path& dataDir, const Clock& clock) {
  const std::string text = dateTimeText(clock.localNow());
  const std::filesystem::path path = showOpenStampPath(dataDir);
  const std::filesystem::path tmp = path.string() + ".tmp";
  // A small marker: written whole to a temporary file and renamed over, so a reader never sees half.
  const bool ok = writeFileWithMode(tmp, text, 0644);
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, path, ec);
  if (!ok || ec) std::filesystem::remove(tmp, ec);
}

std::string showOpenStamp(const std::filesystem::path& dataDir) {
  std::ifstream in(showOpenStampPath(dataDir), std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void clearShowOpenStamp(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::remove(showOpenStampPath(dataDir), ec);
}

}  // namespace lw
