// Arithmetic for span kernels that must give the bits of the per-pixel form.
//
// An angle that only reaches a colour through the sine table's nearest entry can often be settled without
// the C library's atan2: atan2Near is within kAtan2Near of the true angle (far more than its own error and
// the library's, both below 1e-14), and every step from the angle to the table's cell (products with
// positive constants, sums, floor, truncation) never decreases when the angle grows. So when the angle's
// lower and upper bounds land in the same cell, the library's angle lands there too; only where they do not
// does the kernel ask std::atan2.
#pragma once

#include <cmath>

#include "base/math_constants.h"
#include "effects/core/fx_math.h"

namespace lw {

inline constexpr double kAtan2Near = 1e-11;

// Whether atan2Near(y, x) is within kAtan2Near of atan2(y, x): finite arguments, not both zero.
inline bool atan2NearHolds(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y), top = 1.7976931348623157e308;
  return ((ax > 0) | (ay > 0)) & (ax <= top) & (ay <= top);
}

// atan2(y, x) to within kAtan2Near where atan2NearHolds(y, x). The ratio of the smaller to the larger side
// is brought below tan(pi/8) (atan(a) = pi/4 + atan((a - 1)/(a + 1))), where the alternating series of atan
// to z^35 leaves out less than 0.4143^37 / 37 < 2e-16.
// Written without branches, so a loop of it vectorises.
inline double atan2Near(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double a = (steep ? ax : ay) / (steep ? ay : ax);
  const bool high = a > 0.41421356237309503;
  const double reduced = (a - 1) / (a + 1);
  const double z = high ? reduced : a;
  const double z2 = z * z;
  double p = -1.0 / 35;
  p = p * z2 + 1.0 / 33;
  p = p * z2 - 1.0 / 31;
  p = p * z2 + 1.0 / 29;
  p = p * z2 - 1.0 / 27;
  p = p * z2 + 1.0 / 25;
  p = p * z2 - 1.0 / 23;
  p = p * z2 + 1.0 / 21;
  p = p * z2 - 1.0 / 19;
  p = p * z2 + 1.0 / 17;
  p = p * z2 - 1.0 / 15;
  p = p * z2 + 1.0 / 13;
  p = p * z2 - 1.0 / 11;
  p = p * z2 + 1.0 / 9;
  p = p * z2 - 1.0 / 7;
  p = p * z2 + 1.0 / 5;
  p = p * z2 - 1.0 / 3;
  const double r0 = z + z * z2 * p;  // atan(z)
  const double r0h = r0 + kPi / 4;
  const double r1 = high ? r0h : r0;  // atan(a), 0 .. pi/4
  const double r1s = kPi / 2 - r1;
  const double r2 = steep ? r1s : r1;
  const double r2w = kPi - r2;
  const double r3 = x < 0 ? r2w : r2;
  return std::copysign(r3, y);
}

// fsinCellOf(x) for vector loops: floor is taken by rounding through 2^52 (exact below 2^52, where
// larger doubles are whole already), as baseline x86-64 has no vector floor. It answers fsinCellOf's cell,
// except that a turn count of -0 comes out as +0 (equal under ==, and the same table position).
inline fsinCell fsinCellWide(double x) {
  const double turns = x * 0.15915494309189535;
  const double big = std::copysign(4503599627370496.0, turns);
  const double near = (turns + big) - big;
  const double below = near > turns ? near - 1 : near;
  const double whole = std::fabs(turns) < 4503599627370496.0 ? below : turns;
  const double frac = turns - whole;
  const double at = frac * 8192 + 0.5;
  return {whole, static_cast<std::int32_t>(at == at ? at : 0)};
}

}  // namespace lw
