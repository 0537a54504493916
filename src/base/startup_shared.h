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
BoundedQueue<std::function<void()>>& uiQueue();  // 64 functions for the GUI thread; a push waits for room

inline constexpr std::size_t kUiQueueCapacity = 64;

// The wall-clock time of initialisation in nanoseconds, and the counter of hand-off writes.
std::int64_t runStampNs();
std::atomic<std::uint64_t>& handoffWriteCounter();

}  // namespace lw
