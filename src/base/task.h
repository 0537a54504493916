// Background tasks and the small primitives they share: guarded task bodies, a one-shot signal, a
// cancel token and the one bounded queue. Every wait takes a Clock so tests can drive time.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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
  // Runs fn on the firing thread when the signal fires, or at once when it already has. Returns an id
  // for removeOnFire (0 when fn already ran).
  std::uint64_t onFire(std::function<void()> fn);
  // True when the hook was still waiting and will now never run.
  bool removeOnFire(std::uint64_t id);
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
  std::uint64_t nextHook_ = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> hooks_;
};

extern const Error errDeadlineExceeded;  // "context deadline exceeded"

// The reading side of a cancellation. A default token is never canceled. A token may carry a deadline:
// it then also counts as ended once its clock reaches it.
class CancelToken {
 public:
  CancelToken() = default;
  bool canceled() const { return (sig_ && sig_->fired()) || deadlinePassed(); }
  // The ending error: errCanceled when canceled, errDeadlineExceeded when only the deadline passed, else
  // success.
  Status check() const;
  // Sleeps for d on clock; returns early, with true, when canceled (or past the deadline) meanwhile.
  bool sleepFor(Clock::Duration d, Clock& clock = realClock()) const;
  // This token with a deadline on clock (the earlier one wins when it already has one).
  CancelToken withDeadline(Clock::TimePoint deadline, Clock& clock = realClock()) const;
  // Runs fn once when this token is canceled (at once when it already is; a deadline does not run it).
  // The result removes the link and says whether it did so before fn ran; a token that can never be
  // canceled gives a result that always returns true.
  std::function<bool()> afterCancel(std::function<void()> fn) const;

 private:
  friend class CancelSource;
  explicit CancelToken(std::shared_ptr<Signal> s) : sig_(std::move(s)) {}
  bool deadlinePassed() const { return clock_ && clock_->now() >= deadline_; }
  std::shared_ptr<Signal> sig_;
  Clock* clock_ = nullptr;  // set with a deadline
  Clock::TimePoint deadline_{};
};

class CancelSource {
 public:
  CancelSource() : sig_(std::make_shared<Signal>()) {}
  CancelToken token() const {
    CancelToken t(sig_);
    t.clock_ = clock_;
    t.deadline_ = deadline_;
    return t;
  }
  void cancel() { sig_->fire(); }
  bool canceled() const { return sig_->fired(); }
  // A source that is also canceled when parent is; the deadline of parent carries over.
  static CancelSource childOf(const CancelToken& parent);
  // A source that is canceled only through itself ("without cancel"): the parent's cancellation and
  // deadline do not carry over.
  static CancelSource detached() { return CancelSource(); }

 private:
  std::shared_ptr<Signal> sig_;
  Clock* clock_ = nullptr;
  Clock::TimePoint deadline_{};
};

// What a push does when the queue is full: wait for room, refuse the new item, or drop the oldest
// waiting one to make room.
enum class QueueFull { Block, DropNewest, DropOldest };

// The one first-in-first-out queue of fixed capacity. push() follows the full-queue policy; tryPush()
// never waits (a full Block queue refuses like DropNewest); pushUntil() waits for room only under Block,
// giving up at a deadline or on cancellation. Every wait takes a Clock so tests can drive time.
template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity, QueueFull policy = QueueFull::DropNewest)
      : cap_(capacity), policy_(policy) {}

  // True when v was queued and nothing was dropped.
  bool push(T v) {
    if (policy_ != QueueFull::Block) return tryPush(std::move(v));
    {
      std::unique_lock lk(mu_);
      notFull_.wait(lk, [&] { return q_.size() < cap_; });
      q_.push_back(std::move(v));
    }
    notEmpty_.notify_one();
    return true;
  }

  // True when v was queued and nothing was dropped.
  bool tryPush(T v) {
    {
      std::lock_guard g(mu_);
      if (q_.size() >= cap_) {
        if (policy_ != QueueFull::DropOldest || cap_ == 0) return false;
        q_.pop_front();
        q_.push_back(std::move(v));
        notEmpty_.notify_one();
        return false;
      }
      q_.push_back(std::move(v));
    }
    notEmpty_.notify_one();
    return true;
  }

  // Under Block: errCanceled when cancel fired first, a timeout error when the deadline passed first.
  // Under the drop policies it is tryPush, and a refused or displacing push is still a success.
  Status pushUntil(T v, Clock::TimePoint deadline, const CancelToken& cancel = {}, Clock& clock = realClock()) {
    if (policy_ != QueueFull::Block) {
      tryPush(std::move(v));
      return {};
    }
    {
      std::unique_lock lk(mu_);
      for (;;) {
        if (cancel.canceled()) return fail(errCanceled);
        if (q_.size() < cap_) break;
        if (clock.now() >= deadline) return fail("queue full: gave up waiting");
        // Cancellation has no hook into this queue, so the wait looks again at short intervals.
        Clock::TimePoint slice = std::min(deadline, clock.now() + std::chrono::milliseconds(10));
        clock.waitUntil(notFull_, lk, slice, [&] { return q_.size() < cap_ || cancel.canceled(); });
      }
      q_.push_back(std::move(v));
    }
    notEmpty_.notify_one();
    return {};
  }

  std::optional<T> tryPop() {
    std::optional<T> v;
    {
      std::lock_guard g(mu_);
      if (q_.empty()) return std::nullopt;
      v = std::move(q_.front());
      q_.pop_front();
    }
    notFull_.notify_all();
    return v;
  }

  // Waits until an item arrives or the clock reaches the deadline.
  std::optional<T> popUntil(Clock::TimePoint deadline, Clock& clock = realClock()) {
    std::optional<T> v;
    {
      std::unique_lock lk(mu_);
      if (!clock.waitUntil(notEmpty_, lk, deadline, [&] { return !q_.empty(); })) return std::nullopt;
      v = std::move(q_.front());
      q_.pop_front();
    }
    notFull_.notify_all();
    return v;
  }

  // Takes every waiting item, oldest first.
  std::vector<T> drain() {
    std::vector<T> out;
    {
      std::lock_guard g(mu_);
      out.reserve(q_.size());
      for (T& v : q_) out.push_back(std::move(v));
      q_.clear();
    }
    notFull_.notify_all();
    return out;
  }

  std::size_t size() const {
    std::lock_guard g(mu_);
    return q_.size();
  }
  std::size_t capacity() const { return cap_; }
  QueueFull policy() const { return policy_; }

 private:
  mutable std::mutex mu_;
  std::condition_variable notEmpty_;
  std::condition_variable notFull_;
  std::deque<T> q_;
  const std::size_t cap_;
  const QueueFull policy_;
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
