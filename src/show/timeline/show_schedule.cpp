#include "show/timeline/show_schedule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

#include "base/format.h"
#include "base/log.h"

namespace lw {

LocalTime localOf(Clock::WallTime t) { return civilTime(t, false); }

Clock::WallTime wallOfLocal(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool readInt(std::string_view s, int& v) {
  if (s.empty()) return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

const char* const kWeekDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int weekDayOf(Clock::WallTime t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm.tm_wday;
}

}  // namespace

ClockTime parseClock(std::string_view text) {
  text = trimmed(text);
  ClockTime c;
  if (const auto colon = text.find(':'); colon != std::string_view::npos) {
    if (!readInt(text.substr(0, colon), c.hour) || !readInt(text.substr(colon + 1), c.minute)) return {};
  } else {
    if (text.size() != 4 || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        !std::isdigit(static_cast<unsigned char>(text[1])) || !readInt(text.substr(0, 2), c.hour) ||
        !readInt(text.substr(2), c.minute)) {
      return {};
    }
  }
  c.valid = c.hour >= 0 && c.hour < 24 && c.minute >= 0 && c.minute < 60;
  return c;
}

std::string minutesText(Clock::Duration d) {
  using namespace std::chrono;
  const auto secs = duration_cast<seconds>(d).count();
  const std::int64_t mins = (secs >= 0 ? secs + 30 : secs - 30) / 60;  // half away from zero
  if (mins == 0) return "0s";
  const std::string sign = mins < 0 ? "-" : "";
  const std::int64_t m = mins < 0 ? -mins : mins;
  if (m >= 60) return format("%s%dh%dm0s", sign, m / 60, m % 60);
  return format("%s%dm0s", sign, m);
}

void tlSchedule(ScheduledStart& s, Clock::WallTime now) {
  const ClockTime c = parseClock(s.typed);
  if (!c.valid) {
    logf("Type a start time like 21:30 first (24-hour clock).");
    return;
  }
  LocalTime day = localOf(now);
  day.hour = c.hour;
  day.minute = c.minute;
  day.second = day.millisecond = 0;
  Clock::WallTime at = wallOfLocal(day);
  if (at <= now) {
    ++day.day;  // one calendar day on, not 24 hours
    at = wallOfLocal(day);
  }
  s.at = at;
  const LocalTime l = localOf(at);
  logf("The show will start by itself at %s (%s). Keep this program open; the projector window opens by itself if it "
       "is closed.",
       format("%02d:%02d on %s %s %d", l.hour, l.minute, kWeekDays[weekDayOf(at)], kMonths[l.month - 1], l.day),
       minutesText(at - now));
}

bool schedDue(ScheduledStart& s, Clock::WallTime now) {
  if (s.at == Clock::WallTime{} || now < s.at) return false;
  s.at = {};
  logf("Scheduled start time reached.");
  return true;
}

void schedCancel(ScheduledStart& s) {
  s.at = {};
  logf("Scheduled start cancelled.");
}

std::string tlSchedText(const ScheduledStart& s, Clock::WallTime now) {
  if (s.at == Clock::WallTime{}) return "Not scheduled.";
  const LocalTime l = localOf(s.at);
  return format("Scheduled: %02d:%02d (in %s)", l.hour, l.minute, minutesText(s.at - now));
}

std::vector<schedEntry> schedAddEntry(std::vector<schedEntry> list, int minute) {
  if (list.size() > 7) return list;
  auto used = [&list](int n) {
    const std::string label = format("Start %d", n);
    return std::any_of(list.begin(), list.end(), [&](const schedEntry& e) { return e.Label == label; });
  };
  int n = 2;
  while (used(n)) ++n;
  schedEntry e{format("Start %d", n), minute, {}, true};
  e.Days.fill(true);
  list.push_back(std::move(e));
  return list;
}

std::vector<schedEntry> schedDelEntry(std::vector<schedEntry> list, std::int64_t k) {
  if (k >= 0 && k < static_cast<std::int64_t>(list.size())) list.erase(list.begin() + k);
  return list;
}

std::string schedRowText(const schedEntry& e) {
  std::string when = "sunset";
  if (e.Min >= 0) {
    const int h = e.Min / 60, m = e.Min % 60;
    when = format("%d:%02d %s", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? "AM" : "PM");
  }
  std::string days;
  for (std::size_t i = 0; i < 7; ++i) {
    if (!e.Days[i]) continue;
    if (!days.empty()) days += ' ';
    days += kWeekDays[i];
  }
  if (days.empty()) days = "(no days picked)";
  auto pad = [](std::string s, std::size_t n) { return s.size() < n ? s + std::string(n - s.size(), ' ') : s; };
  return (e.On ? std::string("on ") : std::string("off")) + "  " + pad(when, 9) + " " + pad(days, 29) + " " + e.Label;
}

}  // namespace lw
