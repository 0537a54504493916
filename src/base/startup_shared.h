// Process-wide objects made once at start-up and shared by tasks of many subsystems: the UI work queue, the
// one-slot gate and stop slot kinds (each subsystem keeps its own instances beside its code), and a few
// values whose identity must exist before any thread starts.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/task.h"

namespace lw {

// A first-in-first-out queue of fixed capacity: a plain put waits while it is full, a trial put fails
// at once, and a put with a deadline or cancellation gives up when either comes first.
template <class T>
class WaitQueue {
 public:
  explicit WaitQueue(std::size_t capacity) : cap_(capacity) {}

  void put(T v) {
    std::unique_lock lk(mu_);
    notFull_.wait(lk, [&] { return q_.size() < cap_; });
    q_.push_back(std::move(v));
  }
  bool tryPut(T v) {
    std::lock_guard g(mu_);
    if (q_.size() >= cap_) return false;
    q_.push_back(std::move(v));
    return true;
  }
  // errCanceled when cancel fired first, a timeout error when the deadline passed first.
  Status putUntil(T v, Clock::TimePoint deadline, const CancelToken& cancel = {}, Clock& clock = realClock()) {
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
    return {};
  }
  std::optional<T> tryTake() {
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
  std::vector<T> drain() {
    std::vector<T> out;
    {
      std::lock_guard g(mu_);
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

 private:
  mutable std::mutex mu_;
  std::condition_variable notFull_;
  std::deque<T> q_;
  const std::size_t cap_;
};

// Mutual exclusion by a single slot: holding the slot is holding the gate, and the Hold gives it back
// on every way out of its owner.
class OneSlotGate {
 public:
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& o) noexcept : gate_(std::exchange(o.gate_, nullptr)) {}
    Hold& operator=(Hold&& o) noexcept {
      if (this != &o) {
        release();
        gate_ = std::exchange(o.gate_, nullptr);
      }
      return *this;
    }
    ~Hold() { release(); }
    explicit operator bool() const { return gate_ != nullptr; }
    void release();

   private:
    friend class OneSlotGate;
    explicit Hold(OneSlotGate* g) : gate_(g) {}
    OneSlotGate* gate_ = nullptr;
  };

  // The gate at once, or an empty hold when another holder has it.
  Hold tryEnter();
  // Waits for the gate; an empty hold when cancel fires first.
  Hold enter(const CancelToken& cancel = {}, Clock& clock = realClock());
  bool held() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
};

// A one-item stop request: a trial put raises it (a second put while one waits changes nothing) and the
// worker's test takes it without waiting.
class StopSlot {
 public:
  bool tryPut() { return !full_.exchange(true); }
  bool tryTake() { return full_.exchange(false); }

 private:
  std::atomic<bool> full_{false};
};

// The queue of work for the GUI thread.
WaitQueue<std::function<void()>>& uiQueue();  // 64 functions for the GUI thread

inline constexpr std::size_t kUiQueueCapacity = 64;

// The wall-clock time of initialisation in nanoseconds, and the counter of hand-off writes.
std::int64_t runStampNs();
std::atomic<std::uint64_t>& handoffWriteCounter();

}  // namespace lw
