// Background tasks and the small primitives they share: guarded task bodies, a one-shot signal, a
// cancel token and a bounded queue. Every wait takes a Clock so tests can drive time.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace lw {

// A flag that is raised once and stays raised. fire() and the waits are safe from any thread.
class Signal {
 public:
  void fire();
  bool fired() const;
  void wait();
  // True when the signal fired before the clock reached the deadline.
  bool waitUntil(Clock::TimePoint deadline, Clock& clock = realClock());
  bool waitFor(Clock::Duration d, Clock& clock = realClock());

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool fired_ = false;
};

// The reading side of a cancellation. A default token is never canceled.
class CancelToken {
 public:
  CancelToken() = default;
  bool canceled() const { return sig_ && sig_->fired(); }
  // errCanceled when canceled, else success.
  Status check() const;
  // Sleeps for d on clock; returns early, with true, when canceled meanwhile.
  bool sleepFor(Clock::Duration d, Clock& clock = realClock()) const;

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<Signal> s) : sig_(std::move(s)) {}
  std::shared_ptr<Signal> sig_;
};

class CancelSource {
 public:
  CancelSource() : sig_(std::make_shared<Signal>()) {}
  CancelToken token() const { return CancelToken(sig_); }
  void cancel() { sig_->fire(); }
  bool canceled() const { return sig_->fired(); }

 private:
  std::shared_ptr<Signal> sig_;
};

// A first-in-first-out queue with a fixed capacity whose producers never wait: when it is full a push
// either drops the new item (DropNewest) or the oldest waiting one (DropOldest).
template <class T>
class BoundedQueue {
 public:
  enum class Drop { Newest, Oldest };
  explicit BoundedQueue(std::size_t capacity, Drop policy = Drop::Newest) : cap_(capacity), policy_(policy) {}

  // True when the item was queued and nothing was dropped.
  bool tryPush(T v) {
    {
      std::lock_guard g(mu_);
      if (q_.size() >= cap_) {
        if (policy_ == Drop::Newest || cap_ == 0) return false;
        q_.pop_front();
        q_.push_back(std::move(v));
        cv_.notify_one();
        return false;
      }
      q_.push_back(std::move(v));
    }
    cv_.notify_one();
    return true;
  }

  std::optional<T> tryPop() {
    std::lock_guard g(mu_);
    if (q_.empty()) return std::nullopt;
    T v = std::move(q_.front());
    q_.pop_front();
    return v;
  }

  // Waits until an item arrives or the clock reaches the deadline.
  std::optional<T> popUntil(Clock::TimePoint deadline, Clock& clock = realClock()) {
    std::unique_lock lk(mu_);
    if (!clock.waitUntil(cv_, lk, deadline, [&] { return !q_.empty(); })) return std::nullopt;
    T v = std::move(q_.front());
    q_.pop_front();
    return v;
  }

  // Takes every waiting item, oldest first.
  std::vector<T> drain() {
    std::lock_guard g(mu_);
    std::vector<T> out;
    out.reserve(q_.size());
    for (T& v : q_) out.push_back(std::move(v));
    q_.clear();
    return out;
  }

  std::size_t size() const {
    std::lock_guard g(mu_);
    return q_.size();
  }
  std::size_t capacity() const { return cap_; }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<T> q_;
  const std::size_t cap_;
  const Drop policy_;
};

// How a guard reports a failure it caught.
enum class FailureLog {
  Panic,          // "PANIC in <name>: <what>" (may start a crash report)
  InternalError,  // "ERROR internal in <name>: <what>" (never starts one)
};

// Runs fn and catches anything it throws, logging it as style says. True when fn returned normally.
bool runGuarded(std::string_view name, const std::function<void()>& fn, FailureLog style = FailureLog::Panic);

// Wraps fn for a UI-queue closure or a callback: calling the result runs fn under runGuarded.
std::function<void()> guarded(std::string name, std::function<void()> fn, FailureLog style = FailureLog::Panic);

// A running background task. done() fires after the body has returned or its failure was logged.
class Task {
 public:
  Task() = default;
  explicit Task(std::shared_ptr<Signal> done) : done_(std::move(done)) {}
  bool valid() const { return done_ != nullptr; }
  bool finished() const { return done_ && done_->fired(); }
  bool waitFor(Clock::Duration d, Clock& clock = realClock()) const { return !done_ || done_->waitFor(d, clock); }
  void wait() const {
    if (done_) done_->wait();
  }

 private:
  std::shared_ptr<Signal> done_;
};

// Starts fn on a thread of its own, guarded; the thread is detached. Failures never leave the thread.
Task goTask(std::string name, std::function<void()> fn, FailureLog style = FailureLog::Panic);

}  // namespace lw
