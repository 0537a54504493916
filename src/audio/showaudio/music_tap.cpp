#include "audio/showaudio/music_tap.h"

#include <algorithm>
#include <cmath>

#include "audio/beat.h"
#include "effects/core/fx_math.h"

namespace lw {

MusicStateSlot& showMusicLatest() {
  static auto* s = new MusicStateSlot();
  return *s;
}

void showMusicTap::reset() {
  key_.clear();
  lp_ = prevBass_ = peak_ = level_ = 0;
  hist_ = {};
  hn_ = 0;
  t_ = lastBeat_ = 0;
  intervals_.clear();
  bpm_ = shortRMS_ = longRMS_ = 0;
  started_ = false;
}

void showMusicTap::clear() {
  publication().store(nullptr);
  reset();
}

void showMusicTap::feed(std::span<const double> samples, int rate, Clock::WallTime at, const std::string& epoch,
                        const std::string& source) {
  if (rate != 44100 || samples.empty()) return;
  const std::string key = epoch + "|" + source;
  const bool keyChanged = key != key_;
  if (keyChanged) {
    reset();
    key_ = key;
  }
  const auto n = static_cast<double>(samples.size());
  double sum = 0, bassSum = 0;
  for (double x : samples) {
    lp_ = lp_ + 0.0212 * (x - lp_);
    sum += x * x;
    bassSum += lp_ * lp_;
  }
  const double rms = std::sqrt(sum / n);
  t_ += n / 44100;
  peak_ = std::max(std::max(rms, 0.02), 0.997 * peak_);
  const double r = rms / peak_;
  level_ = r > level_ ? 0.4 * level_ + 0.6 * r : 0.85 * level_ + 0.15 * r;

  const int k = std::min(hn_, 24);
  double mean = 0;
  for (int i = 0; i < k; ++i) mean += hist_[static_cast<std::size_t>(i)];
  if (k > 0) mean /= k;
  const double threshold = std::max(mean * 1.45, 0.00001);
  const double bass = bassSum / n;
  const bool beat = hn_ >= 6 && bass > threshold && bass > prevBass_ && t_ - lastBeat_ > 0.25;
  if (beat) {
    if (lastBeat_ > 0) {
      const double d = t_ - lastBeat_;
      if (d >= 0.25 && d < 1.6) {
        intervals_.push_back(d);
        if (intervals_.size() > 8) intervals_.erase(intervals_.begin());
        if (intervals_.size() >= 4) bpm_ = 60 / upperMedian(intervals_);
      }
    }
    lastBeat_ = t_;
  }
  if (t_ - lastBeat_ > 4) {
    bpm_ = 0;
    intervals_.clear();
  }
  hist_[static_cast<std::size_t>(hn_ % 24)] = bass;
  ++hn_;
  prevBass_ = bass;

  if (!started_) {
    shortRMS_ = longRMS_ = rms;
    started_ = true;
  } else {
    shortRMS_ += 0.01 * (rms - shortRMS_);
    longRMS_ += 0.00067 * (rms - longRMS_);
  }
  const double buildup = longRMS_ > 0.000001 ? clamp01((shortRMS_ - longRMS_) * 2 / longRMS_ + 0.5) : 0.5;

  auto st = std::make_shared<showMusicState>();
  st->At = at;
  st->Epoch = epoch;
  st->Level = clamp01(level_);
  st->Buildup = buildup;
  st->BPM = bpm_;
  MusicStateSlot& slot = publication();
  if (beat) {
    st->BeatAt = at;
    st->BeatLive = true;
  } else if (!keyChanged) {
    if (auto prev = slot.load(); prev && prev->Epoch == epoch && prev->BeatLive) {
      st->BeatAt = prev->BeatAt;
      st->BeatLive = true;
    }
  }
  slot.store(std::move(st));
}

}  // namespace lw
