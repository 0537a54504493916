#include "show/timeline/show_schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "testing/log_capture.h"

namespace lw {
namespace {

// Pins the process's time zone for one test.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(ShowSchedule, ParseClock) {
  struct {
    const char* in;
    int h, m;
    bool ok;
  } cases[] = {{"21:30", 21, 30, true}, {"2130", 21, 30, true}, {"  7:05 ", 7, 5, true}, {"0000", 0, 0, true},
               {"930", 0, 0, false},    {"24:00", 0, 0, false}, {"12:60", 0, 0, false}, {"", 0, 0, false},
               {"ab:cd", 0, 0, false},  {"21:", 0, 0, false},   {"-1:30", 0, 0, false}, {"21300", 0, 0, false}};
  for (const auto& c : cases) {
    const ClockTime t = parseClock(c.in);
    EXPECT_EQ(t.valid, c.ok) << c.in;
    if (c.ok) EXPECT_EQ(t.hour * 60 + t.minute, c.h * 60 + c.m) << c.in;
  }
}

TEST(ShowSchedule, RowTexts) {
  auto entry = [](int min, bool on, std::initializer_list<int> days) {
    schedEntry e{"Start 2", min, {}, on};
    for (int d : days) e.Days[static_cast<std::size_t>(d)] = true;
    return e;
  };
  struct {
    schedEntry e;
    std::string want;
  } cases[] = {
      {entry(0, true, {0, 1, 2, 3, 4, 5, 6}), "on   12:00 AM  Sun Mon Tue Wed Thu Fri Sat   Start 2"},
      {entry(720, false, {1, 3}), "off  12:00 PM  Mon Wed                       Start 2"},
      {entry(1439, true, {6}), "on   11:59 PM  Sat                           Start 2"},
      {entry(-1, true, {}), "on   sunset    (no days picked)              Start 2"},
      {entry(545, true, {0}), "on   9:05 AM   Sun                           Start 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(schedRowText(c.e), c.want);
}

TEST(ShowSchedule, EntriesTakeTheSmallestFreeLabel) {
  std::vector<schedEntry> list = schedAddEntry({}, 1200);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Label, "Start 2");
  EXPECT_EQ(list[0].Min, 1200);
  EXPECT_TRUE(list[0].On);
  EXPECT_EQ(list[0].Days, (std::array<bool, 7>{true, true, true, true, true, true, true}));
  for (int i = 0; i < 3; ++i) list = schedAddEntry(list, 60 * i);  // Start 2 to Start 5
  list = schedDelEntry(list, 1);                                     // Start 3
  EXPECT_EQ(schedDelEntry(list, 3), list);
  EXPECT_EQ(schedDelEntry(list, -1), list);
  list = schedAddEntry(list, 0);
  EXPECT_EQ(list.back().Label, "Start 3");
  while (list.size() < 8) list = schedAddEntry(list, 0);
  EXPECT_EQ(schedAddEntry(list, 5), list);
}

TEST(ShowSchedule, TypedStartIsTodayOrTheNextCalendarDay) {
  ZoneScope berlin("Europe/Berlin");
  auto at = [](int y, int mo, int d, int h, int mi, int s) { return wallOfLocal(LocalTime{y, mo, d, h, mi, s}); };
  struct {
    const char* what;
    Clock::WallTime now, want;
    const char* text;
  } cases[] = {
      {"a minute before", at(2026, 10, 24, 21, 29, 0), at(2026, 10, 24, 21, 30, 0), "Scheduled: 21:30 (in 1m0s)"},
      // Berlin's clocks go back in the night to Sunday 25 October: 25 hours to the next 21:30.
      {"just after, on the night the clocks change", at(2026, 10, 24, 21, 30, 10), at(2026, 10, 25, 21, 30, 0),
       "Scheduled: 21:30 (in 25h0m0s)"},
      {"at the month's end", at(2026, 10, 31, 23, 0, 0), at(2026, 11, 1, 21, 30, 0), "Scheduled: 21:30 (in 22h30m0s)"},
  };
  for (const auto& c : cases) {
    testing::LogCapture cap;
    ScheduledStart s{{}, "21:30"};
    tlSchedule(s, c.now);
    EXPECT_EQ(s.at, c.want) << c.what;
    EXPECT_EQ(tlSchedText(s, c.now), c.text) << c.what;
  }
  testing::LogCapture cap;
  ScheduledStart s{{}, "21:30"};
  tlSchedule(s, at(2026, 10, 31, 19, 25, 0));
  EXPECT_NE(cap.text().find("The show will start by itself at 21:30 on Sat Oct 31 (2h5m0s). Keep this program open; "
                            "the projector window opens by itself if it is closed."),
            std::string::npos);
  s.typed = "930";
  tlSchedule(s, at(2026, 10, 31, 19, 25, 0));
  EXPECT_EQ(s.at, at(2026, 10, 31, 21, 30, 0));  // an invalid text keeps the pending start
  EXPECT_FALSE(schedDue(s, at(2026, 10, 31, 21, 29, 59)));
  EXPECT_TRUE(schedDue(s, at(2026, 10, 31, 21, 30, 0)));
  EXPECT_EQ(tlSchedText(s, at(2026, 10, 31, 21, 30, 0)), "Not scheduled.");
  EXPECT_FALSE(schedDue(s, at(2026, 10, 31, 21, 31, 0)));
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Type a start time like 21:30 first (24-hour clock)."), 1);
  EXPECT_EQ(testing::countOf(log, "Scheduled start time reached."), 1);
}

}  // namespace
}  // namespace lw
