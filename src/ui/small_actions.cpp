#include "ui/small_actions.h"

#include <algorithm>
#include <mutex>

#include "base/log.h"
#include "base/settings.h"
#include "base/task.h"
#include "platform/window_system.h"
#include "ui/control_window.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

constexpr int kTimeMinutes[7] = {-1, 1020, 1080, 1140, 1200, 1260, 1320};
constexpr int kCurfewMinutes[4] = {0, 1260, 1320, 1380};

std::atomic<std::shared_ptr<const std::vector<std::string>>>& linksSlot() {
  static std::atomic<std::shared_ptr<const std::vector<std::string>>> s{
      std::make_shared<const std::vector<std::string>>()};
  return s;
}
std::atomic<bool> gLanStarted{false};

void setBusy(const std::string& label, double frac) {
  uiState& s = uiSt();
  std::lock_guard g(s.mu);
  s.busy = label;
  s.busyFrac = frac;
}

}  // namespace

void setPlace(bool indoor) {
  uiSettings().update([&](nativeSettings& s) { s.Indoor = indoor; });
  if (indoor) {
    logf("Mode: INDOORS. Find objects looks for walls, ceiling, windows, doors, pictures, mirrors, mantles, vents, "
         "cabinets and screens. Scenes use calmer effects per object. Calibrate with the room lights off.");
  } else {
    logf("Mode: OUTSIDE. Find objects looks for garage doors, doors and windows. Calibrate after dark and keep the "
         "camera steady.");
  }
}

void toggleFav(const std::string& id) {
  uiSettings().update([&](nativeSettings& s) {
    std::vector<std::string> kept;
    for (const std::string& f : s.Favs) {
      if (f != id) kept.push_back(f);
    }
    if (kept.size() == s.Favs.size()) kept.push_back(id);
    s.Favs = std::move(kept);
  });
}

const std::vector<std::string>& autoTimeItems() {
  static const std::vector<std::string> items{"At sunset (needs your location set below)",
                                              "At 5 PM",
                                              "At 6 PM",
                                              "At 7 PM",
                                              "At 8 PM",
                                              "At 9 PM",
                                              "At 10 PM"};
  return items;
}

const std::vector<std::string>& autoCurfewItems() {
  static const std::vector<std::string> items{"No curfew", "Dim after 9 PM", "Dim after 10 PM", "Dim after 11 PM"};
  return items;
}

int autoTimeMinutes(int item) { return kTimeMinutes[((item % 7) + 7) % 7]; }
int autoCurfewMinutes(int item) { return kCurfewMinutes[((item % 4) + 4) % 4]; }

int autoTimeSel(int minutes) {
  const auto* it = std::find(std::begin(kTimeMinutes), std::end(kTimeMinutes), minutes);
  return it == std::end(kTimeMinutes) ? 3 : static_cast<int>(it - std::begin(kTimeMinutes));
}

int autoCurfewSel(int minutes) {
  const auto* it = std::find(std::begin(kCurfewMinutes), std::end(kCurfewMinutes), minutes);
  return it == std::end(kCurfewMinutes) ? 0 : static_cast<int>(it - std::begin(kCurfewMinutes));
}

void copyLog() {
  const std::vector<std::string>& lines = uiSt().logLines;
  if (lines.empty()) {
    logf("Nothing in the log yet.");
    return;
  }
  const std::size_t n = std::min<std::size_t>(lines.size(), 400);
  std::string text;
  for (std::size_t i = lines.size() - n; i < lines.size(); ++i) text += lines[i] + "\r\n";
  if (windowSystem().setClipboardText(text)) {
    logf("Log copied to the clipboard (%d lines) - paste it anywhere.", n);
  } else {
    logf("ERROR: could not open the clipboard - try again.");
  }
}

void lanApply() {
  const bool on = uiSettings().read([](const nativeSettings& s) { return s.LanRemote; });
  const auto& set = uiServices().content.lanRemoteSet;
  std::string err;
  std::vector<std::string> links;
  if (set) {
    links = set(on, err);
  } else if (on) {
    err = "the phone remote is not available in this build yet";
  }
  if (!err.empty()) {
    uiSettings().update([](nativeSettings& s) { s.LanRemote = false; });
    linksSlot().store(std::make_shared<const std::vector<std::string>>());
    logf("Phone remote: could not start (%v). It is off.", err);
    return;
  }
  linksSlot().store(std::make_shared<const std::vector<std::string>>(std::move(links)));
  gLanStarted.store(true);
  if (on) {
    logf("Phone remote: ON at port 8791 for this Wi-Fi (the link is on the Automation page, never in this log). It "
         "can only change scenes, pause/play and blackout.");
  } else {
    logf("Phone remote: off.");
  }
}

std::shared_ptr<const std::vector<std::string>> lanLinks() { return linksSlot().load(); }

std::string lanRemoteText() {
  if (!lanLinks()->empty()) {
    return "On. Scan the QR code with your phone camera (same Wi-Fi) or copy the link. First time, a firewall may "
           "ask to allow network access - allow it for your home network.";
  }
  if (gLanStarted.load()) {
    return "The phone remote is running, but this computer reported no network address to put in a link. Check you "
           "are on Wi-Fi or Ethernet, then switch it off and on.";
  }
  return "Starting...";
}

std::string dlStatusOr() {
  const auto& f = uiServices().content.dlStatusText;
  std::string s = f ? f() : std::string();
  return s.empty() ? "nothing running" : s;
}

std::atomic<bool>& contentCheckBusy() {
  static std::atomic<bool> busy{false};
  return busy;
}

void getAllContent() {
  const UiServices& sv = uiServices();
  if (sv.choices.seasonContentOK && !sv.choices.seasonContentOK("loops:halloween")) {
    logf("This collection is outside the selected season. Choose All to get Halloween feed content.");
  }
  bool expected = false;
  if (!contentCheckBusy().compare_exchange_strong(expected, true)) {
    logf("Get all new content: a content check is already running - wait for it to finish.");
    return;
  }
  struct Release {
    ~Release() { contentCheckBusy().store(false); }
  } release;
  setBusy("content sync", 0);
  struct CleanUp {
    const UiServices::Content& c;
    ~CleanUp() {
      if (c.setProgressHook) c.setProgressHook({});
      setBusy("", 0);
    }
  } cleanUp{sv.content};
  if (sv.content.setProgressHook) {
    sv.content.setProgressHook([](long long done, long long total) {
      if (total < 1) return;
      uiState& s = uiSt();
      std::lock_guard g(s.mu);
      s.busyFrac = static_cast<double>(done) / static_cast<double>(total);
    });
  }
  logf("Get all new content: checking the website for new scenes and clips...");
  const CancelToken none;
  const std::filesystem::path dir = sv.content.contentDir;
  for (const auto* sync : {&sv.content.hwAutoRun, &sv.content.beatLoopsAutoRun, &sv.content.packFeedAutoRun}) {
    if (*sync) (*sync)(none, dir);
  }
  if (sv.choices.localStatusRefresh) uiWait([&sv] { sv.choices.localStatusRefresh(false); });
  logf("Get all new content: done - the content folder was re-read, new files are ready to use.");
}

void resetSmallActionsForTesting() {
  linksSlot().store(std::make_shared<const std::vector<std::string>>());
  gLanStarted.store(false);
  contentCheckBusy().store(false);
}

}  // namespace lw
