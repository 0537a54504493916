// Process-wide objects made once at start-up and shared by tasks of many subsystems: the UI work queue,
// the one-slot gates and stop slots, the two environment test switches, and a few values whose identity
// must exist before any thread starts.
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

// The queues and gates.
BoundedQueue<std::function<void()>>& uiQueue();  // 64 functions for the GUI thread; a push waits for room
OneSlotGate& controlRequestGate();
OneSlotGate& showcasePreparationGate();
OneSlotGate& doorLibraryPreparationGate();
OneSlotGate& thumbnailRenderGate();
StopSlot& audioReactiveStop();
StopSlot& focusAssistStop();

inline constexpr std::size_t kUiQueueCapacity = 64;
inline constexpr std::string_view kControlNotAdmitted = "not admitted: another control request is active";
// Admits one control request at a time and never queues a second: it is refused at once.
Result<OneSlotGate::Hold> admitControlRequest();

// Environment switches, decided from the variable's value (null: unset).
bool uiTraceFromEnv(const char* value);     // on unless the value is exactly "0"
bool fakeCameraFromEnv(const char* value);  // on only for exactly "1"
struct StartupSwitches {
  bool uiTrace = true;
  bool fakeCamera = false;
};
// Read from LW_UI_TRACE and LW_FAKE_CAMERA once, on first use (start-up).
const StartupSwitches& startupSwitches();

// The pixel engine's baked-frame cache budget.
inline constexpr std::size_t kPixelFrameCacheBytes = 268'435'456;

// The wall-clock time of initialisation in nanoseconds, and the counter of hand-off writes.
std::int64_t runStampNs();
std::atomic<std::uint64_t>& handoffWriteCounter();

// Midnight at the start of 1 January 2026, local time.
std::chrono::system_clock::time_point storyEpoch();

}  // namespace lw
