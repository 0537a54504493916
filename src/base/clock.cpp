#include "base/clock.h"

#include <cstdio>
#include <ctime>

namespace lw {

LocalTime civilTime(std::chrono::system_clock::time_point t, bool utc) {
  using namespace std::chrono;
  // Floor to whole seconds so times before 1970 keep a non-negative millisecond part.
  auto secs = floor<seconds>(t);
  std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  std::tm tm{};
  if (utc) {
    gmtime_r(&tt, &tm);
  } else {
    localtime_r(&tt, &tm);
  }
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.millisecond = static_cast<int>(duration_cast<milliseconds>(t - secs).count());
  return lt;
}

std::string stampText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
  return buf;
}

std::string dateTimeText(const LocalTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

void Clock::sleepFor(Duration d) {
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lk(mu);
  waitUntil(cv, lk, now() + d, [] { return false; });
}

namespace {

class RealClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  LocalTime localNow() const override { return civilTime(wallNow(), false); }
  bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, TimePoint deadline,
                 const std::function<bool()>& pred) override {
    return cv.wait_until(lk, deadline, pred);
  }
};

}  // namespace

Clock& realClock() {
  static RealClock* clock = new RealClock;  // never destroyed: detached tasks may outlive main
  return *clock;
}

FakeClock::FakeClock(WallTime wallStart)
    : mono_(TimePoint(std::chrono::hours(1000))), wall_(wallStart) {}

Clock::TimePoint FakeClock::now() const {
  std::lock_guard g(mu_);
  return mono_;
}

Clock::WallTime FakeClock::wallNow() const {
  std::lock_guard g(mu_);
  return wall_;
}

LocalTime FakeClock::localNow() const { return civilTime(wallNow(), true); }

bool FakeClock::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, TimePoint deadline,
                          const std::function<bool()>& pred) {
  auto me = std::make_shared<Sleeper>();
  me->cv = &cv;
  me->mu = lk.mutex();
  {
    std::lock_guard g(mu_);
    sleepers_.insert(me);
  }
  // advance() takes our mutex before notifying, so a time step between the check and the wait is
  // never lost.
  bool ok = pred();
  while (!ok && now() < deadline) {
    cv.wait(lk);
    ok = pred();
  }
  // Leave the sleeper list without holding lk: advance() locks a sleeper's guard and then its mutex.
  lk.unlock();
  {
    std::lock_guard g(me->guard);
    me->alive = false;
  }
  {
    std::lock_guard g(mu_);
    sleepers_.erase(me);
  }
  lk.lock();
  return ok;
}

void FakeClock::advance(Duration d) {
  std::set<std::shared_ptr<Sleeper>> ws;
  {
    std::lock_guard g(mu_);
    mono_ += d;
    wall_ += std::chrono::duration_cast<WallTime::duration>(d);
    ws = sleepers_;
  }
  for (const auto& w : ws) {
    std::lock_guard g(w->guard);
    if (!w->alive) continue;
    std::lock_guard m(*w->mu);
    w->cv->notify_all();
  }
}

void FakeClock::setWall(WallTime t) {
  std::lock_guard g(mu_);
  wall_ = t;
}

int FakeClock::sleepers() const {
  std::lock_guard g(mu_);
  return static_cast<int>(sleepers_.size());
}

}  // namespace lw
