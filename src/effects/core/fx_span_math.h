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
#include <cstdint>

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

// fbm(x[i], y[i]) for i < n into out, bit for bit: the lattice corners of every octave are taken in 32-bit
// lanes (the hash reads only the low 32 bits of a corner) where every coordinate of the octave lies within
// +-2^31, and the scalar fbm answers the other pixels. Each step is a loop of one lane width, so it
// vectorises. n is at most kFbmSpan.
inline constexpr int kFbmSpan = 256;

namespace spanmath {

inline bool laneRange(double v) { return std::fabs(v) < 2147483647.0; }

// floor(v) for |v| < 2^52, by rounding through 2^52.
inline double floorLanes(double v) {
  const double big = std::copysign(4503599627370496.0, v);
  const double near = (v + big) - big;
  return near > v ? near - 1 : near;
}

// One octave of vnoise at scale k (the coordinates x * k, y * k, as fbm forms them): sums into acc with
// weight w in fbm's order.
inline void octaveLanes(const double* x, const double* y, int n, double k, double w, bool first, double* acc) {
  double sx[kFbmSpan], sy[kFbmSpan];
  std::int32_t xi[kFbmSpan], yi[kFbmSpan];
  for (int i = 0; i < n; ++i) {
    const double X = k == 1 ? x[i] : x[i] * k, Y = k == 1 ? y[i] : y[i] * k;
    const double x0 = floorLanes(X), y0 = floorLanes(Y);
    const double fx = X - x0, fy = Y - y0;
    sx[i] = fx * fx * (3 - 2 * fx);
    sy[i] = fy * fy * (3 - 2 * fy);
    xi[i] = static_cast<std::int32_t>(x0);
    yi[i] = static_cast<std::int32_t>(y0);
  }
  std::int32_t ha[kFbmSpan], hb[kFbmSpan], hc[kFbmSpan], hd[kFbmSpan];
  auto hash = [](std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 374761393u + b * 668265263u;
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return static_cast<std::int32_t>(h & 0xFFFFFFu);
  };
  for (int i = 0; i < n; ++i) {
    const auto X0 = static_cast<std::uint32_t>(xi[i]), Y0 = static_cast<std::uint32_t>(yi[i]);
    ha[i] = hash(X0, Y0);
    hb[i] = hash(X0 + 1, Y0);
    hc[i] = hash(X0, Y0 + 1);
    hd[i] = hash(X0 + 1, Y0 + 1);
  }
  const double unit = 1.0 / 16777216.0;
  for (int i = 0; i < n; ++i) {
    const double a = static_cast<double>(ha[i]) * unit, b = static_cast<double>(hb[i]) * unit;
    const double c = static_cast<double>(hc[i]) * unit, d = static_cast<double>(hd[i]) * unit;
    const double v = ((a + (b - a) * sx[i]) * (1 - sy[i]) + (c + (d - c) * sx[i]) * sy[i]) * w;
    acc[i] = first ? v : acc[i] + v;
  }
}

}  // namespace spanmath

inline void fbmSpan(const double* x, const double* y, int n, double* out) {
  using namespace spanmath;
  if (n <= 0) return;
  std::int64_t scalar[kFbmSpan];  // as wide as the coordinates, so the flags vectorise with them
  double X[kFbmSpan], Y[kFbmSpan];
  for (int i = 0; i < n; ++i) {
    // The largest octave's coordinates bound the others (NaN fails every test); a pixel left to the scalar
    // form computes on 0 here, so no conversion goes out of range.
    const bool lanes = laneRange(x[i] * 8.3) & laneRange(y[i] * 8.3) & laneRange(x[i]) & laneRange(y[i]);
    scalar[i] = lanes ? 0 : 1;
    X[i] = lanes ? x[i] : 0.0, Y[i] = lanes ? y[i] : 0.0;
  }
  octaveLanes(X, Y, n, 1, 0.5, true, out);
  octaveLanes(X, Y, n, 2.03, 0.25, false, out);
  octaveLanes(X, Y, n, 4.1, 0.125, false, out);
  octaveLanes(X, Y, n, 8.3, 0.0625, false, out);
  for (int i = 0; i < n; ++i) {
    if (scalar[i]) out[i] = fbm(x[i], y[i]);
  }
}

}  // namespace lw
