// Limits on an effect's inputs. Bad values (a damaged project file, a clock that ran away) are made harmless
// once, where they enter the painting, so no effect meets a NaN, an infinity or a magnitude its lattice
// arithmetic cannot hold. Finite values inside the limits pass unchanged. A non-finite coordinate reads as
// 0, a non-finite time, speed or intensity as 0 (frozen, nothing painted), a non-finite scale or aspect as
// 1 and a non-finite colour channel as 0; a huge time wraps, every other huge value clamps.
#pragma once

#include <algorithm>
#include <cmath>

#include "effects/core/fx_math.h"

namespace lw {

inline constexpr double kFxCoordLimit = 1e4;   // u, v
inline constexpr double kFxTimeWrap = 1e8;     // seconds: over three years of running
inline constexpr double kFxSpeedLimit = 1e3;
inline constexpr double kFxScaleLimit = 1e4;   // scale and aspect
inline constexpr double kFxIntenLimit = 1e4;
inline constexpr float kFxColourLimit = 1e4f;

// x when finite, clamped to ±limit; `bad` when not finite.
inline double fxSaneLimited(double x, double bad, double limit) {
  if (!std::isfinite(x)) return bad;
  return std::clamp(x, -limit, limit);
}
inline double fxSaneCoord(double x) { return fxSaneLimited(x, 0, kFxCoordLimit); }
inline double fxSaneSpeed(double x) { return fxSaneLimited(x, 0, kFxSpeedLimit); }
inline double fxSaneScale(double x) { return fxSaneLimited(x, 1, kFxScaleLimit); }
inline double fxSaneInten(double x) { return fxSaneLimited(x, 0, kFxIntenLimit); }
inline double fxSaneAspect(double x) { return fxSaneLimited(x, 1, kFxScaleLimit); }
// Effect time in seconds: non-finite reads as 0, a huge time wraps around kFxTimeWrap.
inline double fxSaneTime(double x) {
  if (!std::isfinite(x)) return 0;
  return std::fabs(x) < kFxTimeWrap ? x : std::fmod(x, kFxTimeWrap);
}
inline float fxSaneChannel(float x) {
  return std::isfinite(x) ? std::clamp(x, -kFxColourLimit, kFxColourLimit) : 0.0f;
}
inline rgb fxSaneColour(rgb c) { return {fxSaneChannel(c.r), fxSaneChannel(c.g), fxSaneChannel(c.b)}; }

}  // namespace lw
