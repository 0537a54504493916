// How long the scene renderer spends per frame and on each surface-and-effect pair: the last 120 scene
// renders in a ring, summarised for the control window's section and the preview overlay. Wall time, not
// frame rate.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lw {

struct frameProfileSample {
  std::string Surface;
  std::string Effect;
  std::chrono::nanoseconds Elapsed{0};
};

struct frameProfileTick {
  std::chrono::nanoseconds Total{0};
  std::vector<frameProfileSample> Samples;  // at most 128
};

struct frameProfileRow {
  std::string Surface, Effect;
  double AverageMS = 0;
  double LastMS = 0;
  std::int64_t Frames = 0;
};

struct frameProfileSnapshot {
  std::int64_t Calls = 0;
  double MeanMS = 0, LatestMS = 0, P95MS = 0, MaxMS = 0;
  std::int64_t Over33MS = 0, Over50MS = 0;
  std::vector<frameProfileRow> Rows;

  // The summary lines shown in the section and the overlay.
  std::vector<std::string> lines() const;
};

class FrameProfiler {
 public:
  static constexpr std::size_t kRing = 120;
  static constexpr std::size_t kMaxSamples = 128;

  // Switches profiling and empties the ring.
  void set(bool on);
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // Adds one scene render while enabled (the first 128 samples are kept).
  void record(std::chrono::nanoseconds total, const std::vector<frameProfileSample>& samples);
  frameProfileSnapshot snapshot() const;

 private:
  std::atomic<bool> enabled_{false};
  mutable std::mutex mu_;
  std::array<frameProfileTick, kRing> ring_;
  std::size_t next_ = 0;
  std::size_t count_ = 0;
};
using frameProfiler = FrameProfiler;

// The overlay the preview draws: the lines that fit and the boxes they go in, in window pixels. Empty
// when nothing is to be drawn (no lines, too low or too narrow a window). sc is the UI scale function.
struct ProfileOverlay {
  int left = 0, top = 0, right = 0, bottom = 0;  // the backdrop
  int rowH = 0;
  std::vector<std::string> lines;  // line i goes in (textLeft, top + rowH*i) .. (textRight, top + rowH*(i+1))
  int textLeft = 0, textRight = 0;
};
ProfileOverlay frameProfileOverlay(const std::vector<std::string>& lines, int clientW, int clientH, int (*sc)(int));

}  // namespace lw
