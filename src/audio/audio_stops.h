// The stop request of the audio-reactive microphone loop, made once at start-up: one slot holding the
// session token to stop (0: empty). A put into a full slot is dropped; a loop ignores a token of another
// session, so a stale request never stops a newer session.
#pragma once

#include <atomic>
#include <cstdint>

namespace lw {

class SessionStopSlot {
 public:
  bool tryPut(std::uint64_t token) {
    std::uint64_t empty = 0;
    return slot_.compare_exchange_strong(empty, token);
  }
  std::uint64_t tryTake() { return slot_.exchange(0); }

 private:
  std::atomic<std::uint64_t> slot_{0};
};

SessionStopSlot& audioReactiveStop();

}  // namespace lw
