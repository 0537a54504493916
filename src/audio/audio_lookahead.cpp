#include "audio/audio_lookahead.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"

namespace lw {

PredictiveAudioBuffer::PredictiveAudioBuffer(int rate, double lookaheadMs) {
  if (rate < 1) rate = 48000;
  if (lookaheadMs < 10) lookaheadMs = 100;
  SampleRate = rate;
  LookaheadMs = lookaheadMs;
  Capacity = static_cast<int>(std::max<std::int64_t>(truncToI64(rate * (lookaheadMs / 1000) * 4), 4096));
  Buffer.assign(static_cast<std::size_t>(Capacity), 0.0f);
  MinBeatIntervalSamples = rate / 4;
}

void PredictiveAudioBuffer::PushSamples(std::span<const float> samples) {
  if (samples.empty()) return;
  std::lock_guard lk(mu);
  for (float s : samples) {
    Buffer[static_cast<std::size_t>(WriteIdx)] = s;
    WriteIdx = (WriteIdx + 1) % Capacity;
    ++TotalSamplesWritten;
  }
}

double PredictiveAudioBuffer::rmsFrom(std::int64_t start, std::int64_t count) const {
  double sum = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const double x = Buffer[static_cast<std::size_t>((start + i) % Capacity)];
    sum += x * x;
  }
  return std::sqrt(sum / static_cast<double>(count));
}

Anticipation PredictiveAudioBuffer::DetectTransientAnticipation(double ms) {
  std::lock_guard lk(mu);
  if (ms <= 0) ms = LatencyCompensationMs;
  const std::int64_t w = std::clamp<std::int64_t>(truncToI64(SampleRate * ms / 1000), 64, Capacity / 2);
  const std::int64_t b = std::min<std::int64_t>(2 * w, Capacity / 2);
  const double back = rmsFrom((WriteIdx + 2 * std::int64_t{Capacity} - b - w) % Capacity, b);
  const double recent = rmsFrom((WriteIdx + Capacity - w) % Capacity, w);
  const auto level = static_cast<float>(recent);
  if (back < 1e-5) return recent > 0.05 ? Anticipation{true, level, 0.85} : Anticipation{false, level, 0};
  const double ratio = recent / back;
  const double conf = std::min(1.0, std::max(0.0, 0.5 * (ratio - 1)));
  const bool transient = ratio >= BeatThreshold && TotalSamplesWritten - LastBeatSample > MinBeatIntervalSamples;
  if (transient) LastBeatSample = TotalSamplesWritten;
  return {transient, level, conf};
}

}  // namespace lw
