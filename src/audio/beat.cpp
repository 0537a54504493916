#include "audio/beat.h"

#include <algorithm>
#include <cmath>

#include "audio/beat_factor.h"
#include "effects/core/audio_reactive.h"

namespace lw {

double upperMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double steadyInterval(const std::vector<double>& v, double step) {
  const double m = upperMedian(v);
  double sum = 0;
  int n = 0;
  for (double x : v) {
    if (std::abs(x - m) <= step * 1.001) {
      sum += x;
      ++n;
    }
  }
  return sum / n;
}

BeatFeed beatDet::feed(std::span<const std::int16_t> block, int rate) {
  if (block.empty() || rate < 1) return {false, outLevel_};
  double sq = 0, lpE = 0;
  for (std::int16_t s : block) {
    const auto x = static_cast<double>(s);
    lpState_ = lpState_ + 0.105 * (x - lpState_);
    sq += x * x;
    lpE += lpState_ * lpState_;
  }
  const auto n = static_cast<double>(block.size());
  const double rms = std::sqrt(sq / n);
  detClock_ += n / rate;
  agcRef_ = std::max({rms, 1500.0, 0.995 * agcRef_});
  const double r = rms / agcRef_;
  outLevel_ = r > outLevel_ ? r : 0.85 * outLevel_ + 0.15 * r;

  const auto k = static_cast<std::size_t>(std::min<std::int64_t>(histCount_, 24));
  double avg = 0;
  for (std::size_t i = 0; i < k; ++i) avg += energyHist_[i];
  if (k > 0) avg /= static_cast<double>(k);
  const double f = beatFactor();
  const double threshold = std::max((f == 0 ? 1.45 : f) * avg, 90000.0);
  const double e = lpE / n;

  const bool beat = k > 5 && e > threshold && e > prevEnergy_ && detClock_ - lastBeatT_ > 0.3;
  if (beat) {
    const double d = detClock_ - lastBeatT_;
    if (lastBeatT_ > 0 && d < 1.6) {
      beatGaps_.push_back(d);
      if (beatGaps_.size() > 8) beatGaps_.erase(beatGaps_.begin());
      if (beatGaps_.size() >= 4) bpmEst_ = 60 / steadyInterval(beatGaps_, n / rate);
    }
    publishBPM(bpmEst_);
    lastBeatT_ = detClock_;
  }
  if (detClock_ - lastBeatT_ > 4) {
    bpmEst_ = 0;
    beatGaps_.clear();
    audioBPMReset();
  }
  energyHist_[static_cast<std::size_t>(histCount_ % 24)] = e;
  ++histCount_;
  prevEnergy_ = e;
  return {beat, outLevel_};
}

}  // namespace lw
