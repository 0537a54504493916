// Shading helpers of the modern effect library, shared with many other effect families: the tone curves,
// three-octave noise, colour ramps, the jewel palette and the audio multiplier. Their values are fixed to
// the last bit; effects elsewhere are tuned against them.
#pragma once

#include <array>
#include <span>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"

namespace lw {

struct rampStop {
  double pos, r, g, b;
};
using rgb64 = RgbD;

inline constexpr int kToneLUTSize = 4098;
extern const std::array<float, kToneLUTSize>& toneLUT;
extern const std::array<rampStop, 6> fireRamp;
extern const std::array<rgb64, 6> jewelPalette;

// 1 - exp(-1.35 x) per channel from the table; negative (and NaN) gives 0, 8 and above exactly 1.
rgb tone(double r, double g, double b);
rgb tonec(rgb c, double k);
rgb toneACES(rgb c);
double fbm3(double x, double y);
// Linear ramp over stops in rising position order; an empty list gives black.
rgb64 ramp(double x, std::span<const rampStop> stops);
inline double fract(double x) { return x - std::floor(x); }
rgb64 jewel(double p);
// The autumn palette: trunc(4p) mod 4 (sign of the dividend) picks orange, red, yellow; else brown.
rgb64 jewelAutumn(double p);
double fxEffectiveAudioMul(const fxCtx& ctx);

}  // namespace lw
