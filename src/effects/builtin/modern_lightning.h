// "m-lightning": a storm sky with at most one strike per 1.6-second slot, every choice hashed from the slot
// number. The plan holds one slot's decisions and pre-hashed jag tables, built once per surface and frame;
// the straight painter draws the same picture from hashes alone, bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/core/fx_math.h"

namespace lw {

inline constexpr int kJagOctaves = 5;
inline constexpr int kJagRowMax = 121;  // ceil(7 * 2.03^4) + 2

struct jagTable {
  std::array<std::array<double, kJagRowMax>, kJagOctaves> rows{};
  std::array<int, kJagOctaves> len{};
};

struct lightningBranch {
  double vb = 0, lb = 0, dir = 0, startX = 0;
  jagTable tab;
};

struct lightningPlan {
  std::int64_t slot = 0;
  bool on = false;
  double jitter = 0, strength = 0, bx = 0, drift = 0, floorX = 0;
  jagTable mainTab;
  std::vector<lightningBranch> branches;  // two to four when on
};

std::vector<double> boltJagRow(std::int64_t slot, std::int64_t seed, std::int64_t row, double freq);
// The jag offset at height y (0..1) from a table; y outside 0..1 (or NaN) is answered by the hash form.
double boltJagTab(double y, const jagTable& tab, std::int64_t slot, std::int64_t seed);
double boltJag(double y, std::int64_t slot, std::int64_t seed);

std::shared_ptr<const lightningPlan> buildLightningPlan(std::int64_t slot);
// The slot a scaled scene time falls in (floor of t / 1.6; 0 for non-finite t).
std::int64_t lightningSlot(double t);

rgb fxLightningStrike(double x, double y, double u, double v, double t, rgb c, double inten,
                      const lightningPlan& plan);
rgb fxLightningStrikeStraight(double x, double y, double u, double v, double t, rgb c, double inten);

}  // namespace lw
