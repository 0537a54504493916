#include "effects/core/audio_reactive.h"

#include <chrono>

#include "effects/core/fx_audio.h"

namespace lw {

std::atomic<bool> audioOn{false};
std::atomic<bool> audioLive{false};
std::atomic<double> audioLevel{0};
std::atomic<std::int64_t> audioBeatAt{0};
std::atomic<double> audioBuildup{0};
std::atomic<double> audioBPM{0};
std::atomic<std::int64_t> audioBPMAt{0};
std::atomic<int> audioMode{0};
std::atomic<double> audioReactiveMul{1.0};

namespace {

// A plain function pointer: read per pixel by beat-driven effects, so no lock.
std::atomic<std::int64_t (*)()> tempoClockFn{nullptr};

constexpr std::int64_t kTempoMaxAgeNs = 6'000'000'000;

}  // namespace

void setAudioMul(double m) {
  audioReactiveMul.store(m);
  fxAudioInputs().gain.store(m);
}

std::int64_t tempoNow() {
  if (auto* c = tempoClockFn.load(std::memory_order_relaxed)) return c();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void setTempoClock(std::int64_t (*clock)()) { tempoClockFn.store(clock); }

void publishBPM(double bpm) {
  audioBPM.store(bpm);
  audioBPMAt.store(tempoNow());
  fxAudioInputs().micBPM.store(bpm);
}

void audioBPMReset() {
  audioBPM.store(0);
  audioBPMAt.store(0);
  fxAudioInputs().micBPM.store(0);
}

void audioSessionStart() {
  audioBPMReset();
  fxAudioFeed& f = fxAudioInputs();
  f.level.store(0);
  f.buildup.store(0);
  f.lastBeatNs.store(0);
  f.lastTransientNs.store(0);
  f.transientConf.store(0);
  hmPublishLevels(0, 0, 0);  // no band levels of an earlier session either
}

double currentBPM() {
  const std::int64_t s = audioBPMAt.load();
  if (s == 0) return 0;
  const std::int64_t age = tempoNow() - s;
  if (age < 0 || age > kTempoMaxAgeNs) return 0;
  return audioBPM.load();
}

double audioLevelF() { return audioLevel.load(); }
double buildupF() { return audioBuildup.load(); }

void hmPublishLevels(double low, double mid, double high) {
  fxAudioFeed& f = fxAudioInputs();
  f.bass.store(low);
  f.mid.store(mid);
  f.high.store(high);
}

}  // namespace lw
