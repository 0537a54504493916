// Limits on an effect's inputs. Bad values (a damaged project file, a clock that ran away) are made harmless
// once, where they enter the painting, so no effect meets a NaN, an infinity or a magnitude its lattice
// arithmetic cannot hold. Finite values inside the limits pass unchanged. A non-finite coordinate reads as
// 0, a non-finite time, speed or intensity as 0 (frozen, nothing painted), a non-finite scale or aspect as
// 1 and a non-finite colour channel as 0; a huge time wraps, every other huge value clamps.
#pragma once

#include <cmath>

#include "effects/core/fx_math.h"

namespace lw {

inline constexpr double kFxCoordLimit = 1e4;   // u, v
inline constexpr double kFxTimeWrap = 1e8;     // seconds: over three years of running
inline constexpr double kFxSpeedLimit = 1e3;
inline constexpr double kFxScaleLimit = 1e4;   // scale and aspect
inline constexpr double kFxIntenLimit = 1e4;
inline constexpr float kFxColourLimit = 1e4f;

// x when finite, clamped to ±limit; `bad` when not finite. (A NaN fails the first comparison.)
inline double fxSaneLimited(double x, double bad, double limit) {
  if (std::fabs(x) <= limit) [[likely]] return x;
  if (!std::isfinite(x)) return bad;
  return x > 0 ? limit : -limit;
}
inline double fxSaneCoord(double x) { return fxSaneLimited(x, 0, kFxCoordLimit); }
inline double fxSaneSpeed(double x) { return fxSaneLimited(x, 0, kFxSpeedLimit); }
inline double fxSaneScale(double x) { return fxSaneLimited(x, 1, kFxScaleLimit); }
inline double fxSaneInten(double x) { return fxSaneLimited(x, 0, kFxIntenLimit); }
inline double fxSaneAspect(double x) { return fxSaneLimited(x, 1, kFxScaleLimit); }
// Effect time in seconds: non-finite reads as 0, a huge time wraps around kFxTimeWrap.
inline double fxSaneTime(double x) {
  if (std::fabs(x) < kFxTimeWrap) [[likely]] return x;
  return std::isfinite(x) ? std::fmod(x, kFxTimeWrap) : 0;
}
inline float fxSaneChannel(float x) {
  if (std::fabs(x) <= kFxColourLimit) [[likely]] return x;
  if (!std::isfinite(x)) return 0;
  return x > 0 ? kFxColourLimit : -kFxColourLimit;
}
inline rgb fxSaneColour(rgb c) { return {fxSaneChannel(c.r), fxSaneChannel(c.g), fxSaneChannel(c.b)}; }

// True when every input of a pixel is already within its limits, so the checks above would change nothing:
// one test on the per-pixel path, without branches.
inline bool fxInputsWithinLimits(double u, double v, double t, rgb c1, rgb c2, double speed, double scale,
                                 double inten, double aspect) {
  const float cl = kFxColourLimit;
  return (std::fabs(u) <= kFxCoordLimit) & (std::fabs(v) <= kFxCoordLimit) & (std::fabs(t) < kFxTimeWrap) &
         (std::fabs(speed) <= kFxSpeedLimit) & (std::fabs(scale) <= kFxScaleLimit) &
         (std::fabs(inten) <= kFxIntenLimit) & (std::fabs(aspect) <= kFxScaleLimit) & (std::fabs(c1.r) <= cl) &
         (std::fabs(c1.g) <= cl) & (std::fabs(c1.b) <= cl) & (std::fabs(c2.r) <= cl) & (std::fabs(c2.g) <= cl) &
         (std::fabs(c2.b) <= cl);
}

}  // namespace lw
