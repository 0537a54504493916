#include "base/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace lw {
namespace {

using namespace std::chrono_literals;

void waitForSleepers(const FakeClock& c, int n) {
  while (c.sleepers() != n) std::this_thread::yield();
}

TEST(Clock, CivilTimeAndStamps) {
  using std::chrono::sys_days;
  using std::chrono::year;
  struct Case {
    std::chrono::system_clock::time_point t;
    std::string stamp, date;
  };
  const Case cases[] = {
      {sys_days{year(2025) / 10 / 31} + 18h + 5min + 9s + 42ms, "18:05:09.042", "2025-10-31 18:05:09"},
      {sys_days{year(2024) / 2 / 29} + 1h + 2min + 3s + 4ms, "01:02:03.004", "2024-02-29 01:02:03"},
      {sys_days{year(1970) / 1 / 1} - 1ms, "23:59:59.999", "1969-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    LocalTime lt = civilTime(c.t, true);
    EXPECT_EQ(stampText(lt), c.stamp);
    EXPECT_EQ(dateTimeText(lt), c.date);
  }
}

TEST(Clock, FakeClockWakesSleepersOnlyWhenTimePasses) {
  FakeClock clock;
  const auto start = clock.now();
  const auto wallStart = clock.wallNow();
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    clock.sleepFor(10s);
    woke = true;
  });
  waitForSleepers(clock, 1);
  clock.advance(9s);
  EXPECT_EQ(clock.sleepers(), 1);
  clock.advance(1s);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.now() - start, 10s);
  EXPECT_EQ(clock.wallNow() - wallStart, 10s);
  EXPECT_EQ(clock.sleepers(), 0);
}

TEST(Clock, RealClockWaitsOnItsCondition) {
  Clock& c = realClock();
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  std::thread t([&] {
    std::lock_guard g(mu);
    ready = true;
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  EXPECT_TRUE(c.waitFor(cv, lk, 60s, [&] { return ready; }));
  lk.unlock();
  t.join();
  EXPECT_FALSE(c.waitFor(cv, lk = std::unique_lock(mu), 0s, [] { return false; }));
}

}  // namespace
}  // namespace lw
