// Show start times: the one-shot start typed on the timeline page, the extra daily start entries of the
// schedule editor, and the local calendar both count in. Everything here runs on the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/settings.h"

namespace lw {

// Local civil time in both directions (localtime_r / mktime in the machine's zone; tests pin TZ).
LocalTime localOf(Clock::WallTime t);
// The wall time of a local date and time; a day past the month's end rolls over, so day + 1 is tomorrow
// whatever the clocks do that night.
Clock::WallTime wallOfLocal(const LocalTime& t);

struct ClockTime {
  int hour = 0, minute = 0;
  bool valid = false;
};
// "21:30", "2130", " 7:05 ": a 24-hour time.
ClockTime parseClock(std::string_view text);

// Go-style whole-minute duration text: "2h5m0s", "45m0s", "0s".
std::string minutesText(Clock::Duration d);

// The pending one-shot start.
struct ScheduledStart {
  Clock::WallTime at{};  // the zero time: none
  std::string typed;     // the timeline page's box, at most 5 digits and colons
};

// Sets the start from the typed text (tomorrow when today's time has passed) and logs it; an invalid text
// logs the hint and keeps the pending start.
void tlSchedule(ScheduledStart& s, Clock::WallTime now);
// True (and clears it, logging the notice) when the pending start is due.
bool schedDue(ScheduledStart& s, Clock::WallTime now);
// Clears the pending start and logs it.
void schedCancel(ScheduledStart& s);
// "Not scheduled." or "Scheduled: 21:30 (in 2h5m0s)".
std::string tlSchedText(const ScheduledStart& s, Clock::WallTime now);

// The list with one more entry labelled with the smallest free "Start N" from 2 up; unchanged at 8.
std::vector<schedEntry> schedAddEntry(std::vector<schedEntry> list, int minute);
// The list without entry k; unchanged when k is outside it.
std::vector<schedEntry> schedDelEntry(std::vector<schedEntry> list, std::int64_t k);
// One row of the schedule editor's list.
std::string schedRowText(const schedEntry& e);

}  // namespace lw
