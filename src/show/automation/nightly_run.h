// The nightly run: starts the show every day when the start time is reached while the program is open and
// blacks the output out at the stop time. One step on every 400 ms timer tick (GUI thread).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/settings.h"
#include "render/player.h"

namespace lw {

struct MinuteOfDay {
  int minute = 0;
  bool valid = false;
};
// "18:00" (text after the minute ignored): hour 0..23, minute 0..59.
MinuteOfDay minutesOf(std::string_view text);
// Whether local time t lies in the daily window start..stop (across midnight when stop is earlier); false
// for an invalid or empty window.
bool inNightWindow(const LocalTime& t, std::string_view start, std::string_view stop);
// The stored start and stop, each "18:00" or "22:00" when not a valid time.
std::pair<std::string, std::string> nightTimes(const nativeSettings& s);
// The index of the first entry equal to text, else fallback.
int idxOf(const std::vector<std::string>& list, std::string_view text, int fallback);

class NightRun {
 public:
  // Turns the run on or off (filling the default times), resets it to waiting and logs. The caller saves.
  void setNight(nativeSettings& s, bool on);
  // One step: inside the window it starts the show once (opening the projector first), leaving it blacks
  // out once; pl may be null (no project).
  void tick(const nativeSettings& s, Player* pl, const LocalTime& now, const std::function<void()>& openProjector);

 private:
  bool nightStarted = false;
  bool nightNoScenesNoted = false;
};

}  // namespace lw
