// Time seam. Everything that waits, paces or stamps asks a Clock: the real one in the program, a
// FakeClock in tests, which moves only when the test advances it and wakes every sleeper whose
// deadline has passed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace lw {

// A broken-down civil time with milliseconds.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Converts a wall-clock time to the machine's local time (utc=false) or to UTC.
LocalTime civilTime(std::chrono::system_clock::time_point t, bool utc);

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;  // monotonic
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;
  virtual WallTime wallNow() const = 0;
  // The current wall-clock time as local civil time.
  virtual LocalTime localNow() const = 0;

  // Waits on cv (lk held on entry and on return) until pred() holds or the clock reaches deadline.
  // Returns pred()'s last value. Whoever makes pred() true must notify cv under lk's mutex.
  virtual bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, TimePoint deadline,
                         const std::function<bool()>& pred) = 0;

  bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, Duration d,
               const std::function<bool()>& pred) {
    return waitUntil(cv, lk, now() + d, pred);
  }
  void sleepFor(Duration d);
};

// The process's real clock (steady clock, system clock, local time zone).
Clock& realClock();

// A clock for tests. It starts at an arbitrary non-zero monotonic time and at the given wall time, and
// moves only through advance()/set*; local time is the wall time read as UTC so tests do not depend on
// the machine's time zone.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(WallTime wallStart = WallTime(std::chrono::seconds(1'700'000'000)));

  TimePoint now() const override;
  WallTime wallNow() const override;
  LocalTime localNow() const override;
  bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, TimePoint deadline,
                 const std::function<bool()>& pred) override;

  // Moves both the monotonic and the wall time forward and wakes sleepers.
  void advance(Duration d);
  // Sets the wall time only (a clock change); the monotonic time stays.
  void setWall(WallTime t);
  // How many callers are waiting on this clock right now.
  int sleepers() const;

 private:
  struct Sleeper {
    std::mutex guard;  // held while notifying; alive flips under it
    bool alive = true;
    std::condition_variable* cv = nullptr;
    std::mutex* mu = nullptr;
  };
  mutable std::mutex mu_;
  TimePoint mono_;
  WallTime wall_;
  std::set<std::shared_ptr<Sleeper>> sleepers_;
};

// "hh:mm:ss.mmm", zero-padded, 24-hour.
std::string stampText(const LocalTime& t);
// "YYYY-MM-DD hh:mm:ss".
std::string dateTimeText(const LocalTime& t);

}  // namespace lw
