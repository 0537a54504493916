#include "effects/core/fx_perimeter.h"

#include <algorithm>
#include <cmath>

#include "effects/core/fx_math.h"

namespace lw {

perimPoint perimPos(double u, double v, double a) {
  if (!(a >= 0.2)) a = 1;
  const double p = 2 * (a + 1);
  const double top = v, right = (1 - u) * a, bottom = 1 - v, left = u * a;
  if (top <= right && top <= bottom && top <= left) return {top, u * a / p};
  if (right <= bottom && right <= left) return {right, (a + v) / p};
  if (bottom <= left) return {bottom, (a + 1 + (1 - u) * a) / p};
  return {left, (2 * a + 1 + (1 - v)) / p};
}

double smoothStep(double e0, double e1, double x) {
  if (e0 == e1) return 0;
  double s = clamp01((x - e0) / (e1 - e0));
  return s * s * (3 - 2 * s);
}

double edgeRunnerLevel(double u, double v, double a, double t) {
  perimPoint pp = perimPos(u, v, a);
  double rim = 1 - smoothStep(0.012, 0.05, pp.dist);
  double halo = 1 - smoothStep(0, 0.14, pp.dist);
  double head = frac(0.125 * t);
  double behind = frac(head - pp.pos);
  double runner = 0;
  if (behind < 0.3) runner = sq(1 - behind / 0.3) * smoothStep(0, 0.04, behind);
  return clamp01(0.1 * rim + (0.9 * rim + 0.25 * halo) * runner);
}

double scanIntroLevel(double u, double v, double a, double t) {
  double lt = t - 12 * std::floor(t / 12);
  perimPoint pp = perimPos(u, v, a);
  double rim = 1 - smoothStep(0.012, 0.05, pp.dist);
  double trace = smoothStep(0, 0.06, lt / 3 - pp.pos);
  double gridOn = smoothStep(3, 4, lt) * (1 - smoothStep(6, 7, lt));
  double aa = std::isfinite(a) ? a : 1;
  double gx = frac(u * aa * 8), gy = frac(v * 8);
  double g = std::min({gx, 1 - gx, gy, 1 - gy});
  double line = 1 - smoothStep(0.02, 0.07, g);
  double band = std::exp(-sq((v - (lt - 3) / 3) * 9));
  double bandOn = smoothStep(3, 3.4, lt) * (1 - smoothStep(5.7, 6, lt));
  double a1 = std::max(rim * trace, gridOn * (0.5 * 0.6 * line + 0.5 * band * bandOn));
  double fill = smoothStep(0, 0.12, (lt - 6) * 0.5 - v);
  double out = smoothStep(11, 12, lt);
  return clamp01(std::max(a1 * (1 - out), (1 - out) * 0.85 * fill));
}

}  // namespace lw
