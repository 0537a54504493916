// The renderer's process-wide caches of the residual warp: one verdict per distinct fit input (pairs,
// projector size, kernel width), computed once and shared by concurrent askers, and one inverse table per
// (fit, frame size), bounded in memory and evicted least recently used.
//
// A table cell goes from "not computed" to "valid" or "failed" once and never back; reading a computed
// cell takes no lock (one acquire load of its state). Computing a cell holds one of 64 striped locks.
// The plan builder fills the cells its plans will read (prefill) before it publishes them, so the render
// path only reads. A revoked table keeps answering, by direct inversion; its storage is released with the
// last plan that still holds it, so a pixel read never touches a reference count.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mapping/gp_warp.h"

namespace lw {

// The answer for one fit input, copied to callers.
struct gpFitVerdict {
  std::uint64_t key = 0;
  std::shared_ptr<const gpWarp> gpw;  // the adopted warp; none when not adopted
  double grms = 0, lrms = 0;          // hold-out RMS of the warp and of the standard local fit, pixels
  std::int64_t gn = 0, ln = 0;        // held-out pairs evaluated for each
  bool adopted = false;
};

struct gpVerdictFor {
  gpFitVerdict verdict;
  bool fresh = false;  // this call computed it
};

// FNV-1a over the pairs' coordinates, sigma, projW and projH, each as 8 little-endian IEEE-754 bytes.
std::uint64_t gpFitKey(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma);
// The judgement: adopted when both hold-outs evaluated something and the warp's RMS is below 0.9 times
// the local fit's; then fitted on all pairs (200 knots, lambda 1e-4).
gpFitVerdict gpComputeFit(std::uint64_t key, const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH,
                          double sigma);
gpVerdictFor gpWarpFor(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma);
gpVerdictFor gpWarpForKey(std::uint64_t key, const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH,
                          double sigma);

// The inverse of one warp for one frame size, filled cell by cell.
struct gpInvTable {
 public:
  gpInvTable(std::shared_ptr<const gpWarp> w, std::int64_t W, std::int64_t H);

  // Exactly what inv of the warp gives for (x, y). Pixel centres x = (col + 0.5) / W, y = (row + 0.5) / H
  // are answered from the cells (computed on first use); any other point, or a revoked table, by direct
  // inversion.
  PtOk at(double x, double y) const;
  // Computes every cell of the rectangle not yet computed, rows spread over the row pool.
  void prefill(std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h) const;
  void prefill() const { prefill(0, 0, W, H); }
  // From now on every query inverts directly.
  void revoke();
  bool revoked() const { return revoked_.load(std::memory_order_acquire); }
  // Cells computed so far, and inversions run to fill cells (tests).
  std::int64_t computedCells() const;
  std::int64_t computations() const { return computations_.load(); }

  const std::shared_ptr<const gpWarp> w;
  const std::int64_t W, H;

 private:
  PtOk compute(std::size_t i, double x, double y) const;

  std::atomic<bool> revoked_{false};
  mutable std::atomic<std::int64_t> computations_{0};
  std::unique_ptr<double[]> sx_, sy_;
  std::unique_ptr<std::atomic<std::uint32_t>[]> st_;  // 0 not computed, 1 valid, 2 failed
  mutable std::mutex mu_[64];
};

std::shared_ptr<gpInvTable> newGPInvTable(std::shared_ptr<const gpWarp> w, std::int64_t W, std::int64_t H);

inline constexpr std::int64_t kGPTableMaxBytes = 64LL << 20;    // one table
inline constexpr std::int64_t kGPTablesMaxBytes = 256LL << 20;  // all tables together
inline constexpr std::int64_t kGPCellBytes = 20;

// The cached table for this fit and frame size; none when W or H is below 1 or the table would exceed
// 64 MiB. A table for another warp of the same key is revoked and replaced; least recently returned tables
// are revoked and dropped while the total would exceed 256 MiB.
std::shared_ptr<const gpInvTable> gpInvTableFor(std::uint64_t fitKey, std::shared_ptr<const gpWarp> w, std::int64_t W,
                                                std::int64_t H);

// Tests: the tables' running total in bytes, and emptying both caches.
std::int64_t gpTablesTotalBytes();
std::size_t gpFitCacheSize();
void gpCachesResetForTesting();

}  // namespace lw
