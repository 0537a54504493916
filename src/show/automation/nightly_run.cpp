#include "show/automation/nightly_run.h"

#include <charconv>
#include <mutex>

#include "base/log.h"
#include "show/timeline/show_start.h"

namespace lw {

namespace {
// A decimal number at the front of s; the rest stays in s.
bool leadingInt(std::string_view& s, int& v) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc()) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}
}  // namespace

MinuteOfDay minutesOf(std::string_view text) {
  int h = 0, m = 0;
  if (!leadingInt(text, h) || text.empty() || text.front() != ':') return {};
  text.remove_prefix(1);
  if (!leadingInt(text, m)) return {};
  if (h < 0 || h > 23 || m < 0 || m > 59) return {};
  return {h * 60 + m, true};
}

bool inNightWindow(const LocalTime& t, std::string_view start, std::string_view stop) {
  const MinuteOfDay a = minutesOf(start), b = minutesOf(stop);
  if (!a.valid || !b.valid || a.minute == b.minute) return false;
  const int m = t.hour * 60 + t.minute;
  if (a.minute < b.minute) return m >= a.minute && m < b.minute;
  return m >= a.minute || m < b.minute;
}

std::pair<std::string, std::string> nightTimes(const nativeSettings& s) {
  return {minutesOf(s.NightStart).valid ? s.NightStart : "18:00", minutesOf(s.NightStop).valid ? s.NightStop : "22:00"};
}

int idxOf(const std::vector<std::string>& list, std::string_view text, int fallback) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<int>(i);
  }
  return fallback;
}

void NightRun::setNight(nativeSettings& s, bool on) {
  s.NightOn = on;
  if (s.NightStart.empty()) {
    s.NightStart = "18:00";
    s.NightStop = "22:00";
  }
  nightStarted = false;
  if (on) {
    const auto [start, stop] = nightTimes(s);
    logf("Nightly run ON: every day from %s to %s while this program is open (it is remembered after a restart, but "
         "the program has to be started: put a shortcut in your desktop's autostart folder if you want that "
         "automatic). Keep the PC from sleeping.",
         start, stop);
  } else {
    logf("Nightly run off.");
  }
}

void NightRun::tick(const nativeSettings& s, Player* pl, const LocalTime& now,
                    const std::function<void()>& openProjector) {
  if (!s.NightOn) {
    nightStarted = false;
    return;
  }
  const auto [start, stop] = nightTimes(s);
  const bool inside = inNightWindow(now, start, stop);
  std::size_t scenes = 0;
  if (pl != nullptr) {
    std::lock_guard lk(pl->mu);
    scenes = pl->P ? pl->P->sceneCount() : 0;
  }
  if (inside && !nightStarted) {
    if (scenes == 0) {
      if (!nightNoScenesNoted) {
        nightNoScenesNoted = true;
        logf("Nightly run: no scenes yet. Design a show first.");
      }
      return;
    }
    nightStarted = true;
    logf("Nightly run: it is %s-%s, starting the show.", start, stop);
    if (openProjector) openProjector();
    startShow(*pl);
  } else if (!inside && nightStarted) {
    nightStarted = false;
    if (pl != nullptr) pl->SetBlackout(true);
    logf("Nightly run: %s reached, lights off. The show starts again at %s.", stop, start);
  }
}

}  // namespace lw
