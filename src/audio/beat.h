// The energy beat detector of audio-reactive mode: a loudness level with automatic gain, beats as jumps of
// low-passed energy over the recent average, and a tempo from the median of recent beat intervals. Its
// clock runs in seconds of audio, so its thresholds hold at every capture rate. One per capture session.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lw {

struct BeatFeed {
  bool beat = false;
  double level = 0;
};

class beatDet {
 public:
  // One block of raw samples at the given rate. Publishes the tempo on every beat and clears it after more
  // than 4 s without one.
  BeatFeed feed(std::span<const std::int16_t> block, int rate);

  double bpmEst() const { return bpmEst_; }
  double detClock() const { return detClock_; }

 private:
  double lpState_ = 0, prevEnergy_ = 0, agcRef_ = 0, outLevel_ = 0;
  std::array<double, 24> energyHist_{};
  std::int64_t histCount_ = 0;
  double detClock_ = 0, lastBeatT_ = 0;
  std::vector<double> beatGaps_;
  double bpmEst_ = 0;
};

// The upper median of at most 8 intervals (the element at count / 2 of a sorted copy).
double upperMedian(std::vector<double> v);
// The beat interval a tempo is taken from: the mean of the intervals within one clock step of their upper
// median. Beat times fall on block (or hop) boundaries, so a median alone is off by up to one step (a
// 128 BPM beat, 0.469 s, reads 0.45 or 0.5 s in 50 ms blocks); a missed or doubled beat stays outside.
double steadyInterval(const std::vector<double>& v, double step);

}  // namespace lw
