// Small rules the render task lives by: the next tick, the reason a show did not resume at start-up, the
// mean of a total over a count, and how often a repeating frame fault is written to the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/clock.h"

namespace lw {

// One render tick: 16.666 ms, about 60 frames per second.
inline constexpr Clock::Duration kRenderTick = std::chrono::nanoseconds(16'666'000);

// The tick after prev: prev + one tick, or now when now is already later (missed ticks are not made up).
Clock::TimePoint renderPaceNext(Clock::TimePoint prev, Clock::TimePoint now);

// Why nothing resumed at start-up.
std::string resumeBlockedWhy(bool projectLoaded, std::size_t enabledScenes);

// total nanoseconds / count in milliseconds; 0 for a count of 0.
double meanMs(std::int64_t totalNs, std::int64_t count);

// Counts the faults caught in frames (only the render task touches it) and says which to log: the first
// three and then every hundredth.
class FrameFaultCounter {
 public:
  // Counts one fault; true when it is to be logged.
  bool note() {
    ++n_;
    return n_ <= 3 || n_ % 100 == 0;
  }
  std::int64_t count() const { return n_; }

 private:
  std::int64_t n_ = 0;
};

}  // namespace lw
