// What the microphone loop publishes, process-wide: one atomic 64-bit word per value, stored once per
// block by the capture task and read by polling wherever needed (render task, effect workers, the GUI
// timer). Readers may see values of two consecutive blocks mixed. Times are Unix nanoseconds, 0 for none.
// The effects' snapshot copies live in `fxAudioInputs()` (fx_audio.h); the writers here keep them in step.
#pragma once

#include <atomic>
#include <cstdint>

namespace lw {

extern std::atomic<bool> audioOn;    // audio-reactive mode is requested on
extern std::atomic<bool> audioLive;  // a capture session is running
extern std::atomic<double> audioLevel;
extern std::atomic<std::int64_t> audioBeatAt;
extern std::atomic<double> audioBuildup;
extern std::atomic<double> audioBPM;
extern std::atomic<std::int64_t> audioBPMAt;
extern std::atomic<int> audioMode;  // 0 off, 1 loudness, 2 gentle pulse, 3 flash, 4 pulse and surge

// The intensity multiplier of audio-reactive effects (`audioMul`): 1 while audio-reactive mode is off.
extern std::atomic<double> audioReactiveMul;
inline double audioReactiveMulNow() { return audioReactiveMul.load(std::memory_order_relaxed); }
// Stores the multiplier here and in the effects' snapshot feed.
void setAudioMul(double m);

// The tempo clock: Unix nanoseconds now. The system clock unless a test put another in.
std::int64_t tempoNow();
void setTempoClock(std::int64_t (*clock)());  // null: the system clock again

// Stores a tempo with the tempo clock's time.
void publishBPM(double bpm);
// Tempo and its stamp to 0.
void audioBPMReset();
// audioBPMReset, then the effects' snapshot copies (level, build-up, beat, lookahead time and confidence)
// and the band levels to 0.
void audioSessionStart();
// The microphone tempo in beats per minute; 0 when none was published in the last 6 s (or the stamp lies
// in the future).
double currentBPM();

double audioLevelF();
double buildupF();

// The low, mid and high band means of the latest spectrum, for the audio-reactive fills.
void hmPublishLevels(double low, double mid, double high);

}  // namespace lw
