// The music tap: loudness, bass beats, tempo and build-up of the music show audio writes, published after
// every block as one immutable state. Each tap is used by one task; readers load the published state.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/hook_slot.h"

namespace lw {

struct showMusicState {
  Clock::WallTime At{};
  std::string Epoch;
  double Level = 0;    // 0..1, relative to the recent peak
  double Buildup = 0;  // 0..1, 0.5 when short- and long-term loudness agree
  double BPM = 0;      // 0: none
  Clock::WallTime BeatAt{};
  bool BeatLive = false;
};

using MusicStateSlot = AtomicShared<const showMusicState>;

// The show worker's publication slot.
MusicStateSlot& showMusicLatest();

class showMusicTap {
 public:
  explicit showMusicTap(MusicStateSlot* sink = nullptr) : sink_(sink) {}

  MusicStateSlot& publication() const { return sink_ ? *sink_ : showMusicLatest(); }
  // Publishes none and starts over.
  void clear();
  // One block of samples in -1..1; blocks at another rate than 44,100 Hz, and empty ones, are ignored.
  void feed(std::span<const double> samples, int rate, Clock::WallTime at, const std::string& epoch,
            const std::string& source);

 private:
  void reset();

  MusicStateSlot* sink_;
  std::string key_;
  double lp_ = 0, prevBass_ = 0, peak_ = 0, level_ = 0;
  std::array<double, 24> hist_{};
  int hn_ = 0;
  double t_ = 0, lastBeat_ = 0;
  std::vector<double> intervals_;
  double bpm_ = 0, shortRMS_ = 0, longRMS_ = 0;
  bool started_ = false;
};

}  // namespace lw
