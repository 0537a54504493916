// Enlarges a rendered frame to the projector resolution before it is presented: a separable bilinear
// filter in 8-bit fixed point over tables that are kept while the sizes stay the same, spread over the
// row pool.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "render/frame.h"

namespace lw {

// The size a frame is presented at: the projector's when it is larger than the frame in both directions
// and at most 7680 x 4320, else the frame's own.
std::pair<std::int64_t, std::int64_t> presentSize(std::int64_t frameW, std::int64_t frameH, std::int64_t projW,
                                                  std::int64_t projH);

struct PresentTap {
  std::int32_t first = 0, second = 0;
  std::uint32_t weight = 0;  // of the second pixel, 0..255
  bool operator==(const PresentTap&) const = default;
};
// The two source pixels and the weight behind destination index i for a source of n and a destination of
// m pixels (n, m > 0).
PresentTap presentTap(std::int64_t i, std::int64_t n, std::int64_t m);

// Whether presentRows spreads a job of count rows over workers on a machine with that many processors.
bool presentRowsParallel(int count, int processors);
// Runs fn for every row 0..count-1 and returns when all are done; large jobs run on the row pool, small
// ones (under 64 rows) in order on the calling thread.
void presentRows(int count, const std::function<void(int row)>& fn);

class PresentScaler {
 public:
  // Rebuilds the tables when any size differs from the one they were built for.
  void prepare(std::int64_t sw, std::int64_t sh, std::int64_t dw, std::int64_t dh);
  // Fills dst with src scaled to dst's size. Missing, empty or short frames leave dst untouched; equal
  // sizes copy the bytes (the fourth byte included); a scaled pixel's fourth byte is 255.
  void scaleInto(Frame& dst, const Frame& src);

 private:
  std::mutex mu_;  // held for a whole scaling call
  std::int64_t sw_ = 0, sh_ = 0, dw_ = 0, dh_ = 0;
  std::vector<std::int32_t> o0_, o1_;
  std::vector<std::uint32_t> wx_;
  std::vector<std::int32_t> y0_, y1_;
  std::vector<std::uint32_t> wy_;
  std::vector<std::uint16_t> h_;  // sh x dw x 3: every source row scaled across
};

// The process-wide scaler the render task uses.
PresentScaler& presentScaler();
void presentScaleInto(Frame& dst, const Frame& src);

}  // namespace lw
