// What the microphone loop publishes for the effects: the audio-reactive multiplier (1 while audio-reactive
// mode is off) and the detected tempo. 64-bit atomics, written by the microphone task, read relaxed by render workers.
// Stand-in: only the values the effects read; the microphone loop that drives it lives elsewhere.
#pragma once

#include <atomic>

namespace lw {

extern std::atomic<double> audioReactiveMul;

inline double audioReactiveMulNow() { return audioReactiveMul.load(std::memory_order_relaxed); }

// The microphone beat detector's tempo in beats per minute; 0 while no tempo is known.
extern std::atomic<double> currentBPMValue;
inline double currentBPM() { return currentBPMValue.load(std::memory_order_relaxed); }

}  // namespace lw
