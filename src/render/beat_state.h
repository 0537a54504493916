// STAND-IN: the process-wide beat state the microphone loop and the beat director publish. The show
// audio subsystem writes these; the player reads them.
#pragma once

#include <atomic>
#include <cstdint>

namespace lw {

inline std::atomic<bool> beatListening{false};        // the microphone beat detector runs
inline std::atomic<std::int64_t> lastBeatNs{0};       // Unix ns of the last detected beat, 0: none
inline std::atomic<std::int64_t> beatsPerScene{0};    // beats per scene change, 0: beat pacing off

}  // namespace lw
