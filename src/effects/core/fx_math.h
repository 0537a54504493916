// Effect arithmetic shared by every per-pixel effect: the colour type, table-driven sine, cosine, power
// and exponential, the lattice hash, value noise, clamping, easing and colour-string parsing. Every
// routine is pure and fixed down to its constants and order of operations, so all callers on all
// threads get bit-identical numbers (the build never contracts a*b+c into an FMA).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/checked_cast.h"
#include "base/math_constants.h"

namespace lw {

// An effect colour. Channels are nominally 0..1 but nothing here clamps them.
struct rgb {
  float r = 0, g = 0, b = 0;

  // a + (o - a) * t per channel, t not clamped.
  constexpr rgb mix(rgb o, float t) const { return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t}; }
  constexpr rgb scale(float k) const { return {r * k, g * k, b * k}; }
  constexpr rgb add(rgb o) const { return {r + o.r, g + o.g, b + o.b}; }
  friend constexpr bool operator==(const rgb&, const rgb&) = default;
};

// A colour in double channels, for effects that mix at full precision before the final tone step.
struct RgbD {
  double r = 0, g = 0, b = 0;
};

inline constexpr int kSinTableSize = 8192;  // entries 0..8192 are held
inline constexpr int kExpTableSize = 8192;
inline constexpr int kPowTableSize = 2048;

using PowTable = std::array<double, kPowTableSize + 1>;

// The tables, made once (the start-up list's "effect arithmetic tables" step; the references are bound when
// the program loads) and never written again.
extern const std::array<double, kSinTableSize + 1>& sinTable;
extern const std::array<double, kExpTableSize + 1>& expTable;
extern const PowTable& pow16Table;
extern const PowTable& pow07Table;

// Where fsin looks x up: the whole turns below x and the rounded table position in the turn, before it wraps
// to the table (NaN and infinite angles: position 0). Two angles with equal cells read the same entry.
struct fsinCell {
  double turns = 0;
  std::int32_t at = 0;
  friend constexpr bool operator==(const fsinCell&, const fsinCell&) = default;
};
inline fsinCell fsinCellOf(double x) {
  double turns = x * 0.15915494309189535;
  double whole = std::floor(turns);
  double frac = turns - whole;  // 0 .. 1 inclusive, or NaN
  double at = frac * 8192 + 0.5;
  return {whole, static_cast<std::int32_t>(at == at ? at : 0)};
}
inline double fsinAt(const fsinCell& c) { return sinTable[static_cast<std::size_t>(c.at & 8191)]; }
// Nearest entry of the sine table, no interpolation. NaN and infinite angles give entry 0.
inline double fsin(double x) { return fsinAt(fsinCellOf(x)); }
inline double fcos(double x) { return fsin(x + kPi / 2); }
inline double fhypot(double a, double b) { return std::sqrt(a * a + b * b); }
double powLUT(const PowTable& table, double x);
PowTable powLUTof(double p);
double pow16(double x);
double pow07(double x);
// The lattice hash: a value in [0, 1) on a 2^-24 grid.
inline double hash2(std::int64_t x, std::int64_t y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h ^= h >> 13;
  h *= 1274126177u;
  h ^= h >> 16;
  return static_cast<double>(h & 0xFFFFFFu) * (1.0 / 16777216.0);
}
// Value noise: the lattice hashes around (x, y), blended with a smoothstep in each axis.
inline double vnoise(double x, double y) {
  double x0 = std::floor(x), y0 = std::floor(y);
  double fx = x - x0, fy = y - y0;
  double sx = fx * fx * (3 - 2 * fx);
  double sy = fy * fy * (3 - 2 * fy);
  std::int64_t xi = truncToI64(x0), yi = truncToI64(y0);
  std::int64_t xi1 = wrapAddI64(xi, 1), yi1 = wrapAddI64(yi, 1);
  double a = hash2(xi, yi), b = hash2(xi1, yi), c = hash2(xi, yi1), d = hash2(xi1, yi1);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
double fbm(double x, double y);
inline double clamp01(double x) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  return x;
}
inline double smooth(double edge0, double edge1, double x) {
  double t = clamp01((x - edge0) / (edge1 - edge0));
  // x on both edges is 0/0: treat it as the lower end rather than letting NaN reach a colour.
  if (std::isnan(t)) t = 0;
  return t * t * (3 - 2 * t);
}
double easeInOutCubic(double x);
rgb parseHex(std::string_view text, rgb def);

// Fast e^x over the exponential table: 0 below -16, exact exp above 8.
inline double fexp(double x) {
  if (x < -16) return 0;
  if (x > 8) return std::exp(x);
  double s = (x + 16) * 341.3333333333333;
  std::int64_t i = truncToI64(s);
  double f = s - static_cast<double>(i);
  if (i >= kExpTableSize) return expTable[kExpTableSize];
  return expTable[i] + f * (expTable[i + 1] - expTable[i]);
}
inline double sq(double x) { return x * x; }

}  // namespace lw
