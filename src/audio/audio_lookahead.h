// The transient lookahead of audio-reactive mode: a ring of the last fraction of a second of samples that
// reports a transient when the newest window is much louder than the two windows before it.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace lw {

struct Anticipation {
  bool transient = false;
  float level = 0;
  double confidence = 0;
};

class PredictiveAudioBuffer {
 public:
  // A rate below 1 is taken as 48,000, a lookahead below 10 ms as 100.
  PredictiveAudioBuffer(int rate, double lookaheadMs);

  void PushSamples(std::span<const float> samples);
  // A window of ms milliseconds (0 or less: 25).
  Anticipation DetectTransientAnticipation(double ms);

  int capacity() const { return Capacity; }

 private:
  double rmsFrom(std::int64_t start, std::int64_t count) const;

  std::mutex mu;  // guards everything below
  int SampleRate = 0;
  int Capacity = 0;
  double LookaheadMs = 0;
  double LatencyCompensationMs = 25;
  std::vector<float> Buffer;
  std::int64_t WriteIdx = 0;
  std::int64_t TotalSamplesWritten = 0;
  float BeatThreshold = 1.85f;
  std::int64_t MinBeatIntervalSamples = 0;
  std::int64_t LastBeatSample = -100000;
};

}  // namespace lw
