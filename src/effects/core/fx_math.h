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

// Nearest entry of the sine table, no interpolation. NaN and infinite angles give entry 0.
inline double fsin(double x) {
  double turns = x * 0.15915494309189535;
  double frac = turns - std::floor(turns);
  std::int64_t idx = truncToI64(frac * 8192 + 0.5) & 8191;
  return sinTable[static_cast<std::size_t>(idx)];
}
inline double fcos(double x) { return fsin(x + kPi / 2); }
inline double fhypot(double a, double b) { return std::sqrt(a * a + b * b); }
double powLUT(const PowTable& table, double x);
PowTable powLUTof(double p);
double pow16(double x);
double pow07(double x);
double hash2(std::int64_t x, std::int64_t y);
double vnoise(double x, double y);
double fbm(double x, double y);
inline double clamp01(double x) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  return x;
}
double smooth(double edge0, double edge1, double x);
double easeInOutCubic(double x);
rgb parseHex(std::string_view text, rgb def);

// Fast e^x over the exponential table (exact exp outside -16..8).
double fexp(double x);
inline double sq(double x) { return x * x; }

}  // namespace lw
