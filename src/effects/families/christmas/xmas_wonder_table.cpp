#include "effects/families/christmas/xmas_wonder_table.h"

#include <algorithm>
#include <cmath>

#include "base/math_constants.h"

namespace lw {

double zeverNoise(double t) {
  double x = std::sin(12345.6789 * t) * 43758.5453;
  return x - std::trunc(x);
}

xmasAudioFn xmasBellAudio(double f, double r) {
  return [f, r](double t) {
    constexpr double tau = 2 * kPi;
    const double e = std::exp(-2.2 * std::fmod(t * r, 1.5));
    xmasSample s;
    s.first = (0.45 * std::sin(tau * f * t) + 0.25 * std::sin(tau * 2 * f * t) + 0.12 * std::sin(tau * 3 * f * t)) * e;
    s.second = 0.45 * e * std::sin(tau * 45 * t);
    s.pos = {0.75 * std::sin(0.6 * t), 0.35 + 0.25 * std::cos(0.9 * t), 0.35};
    return s;
  };
}

xmasAudioFn xmasHearthAudio(double g) {
  return [g](double t) {
    constexpr double tau = 2 * kPi;
    const double c = std::max(0.0, std::sin(31 * t) * std::cos(17 * t) - 0.72);
    const double n = zeverNoise(t);
    xmasSample s;
    s.first = (n - 0.5) * (0.18 + 0.45 * 3.5 * c) + 0.12 * std::sin(tau * 110 * t);
    s.second = (0.45 + 0.35 * std::sin(1.8 * t)) * std::sin(tau * g * t);
    s.pos = {0.4 * std::sin(0.3 * t), -0.25, 0.25};
    return s;
  };
}

xmasAudioFn xmasWonderAudio(const XmasSoundSpec& s) {
  return s.kind == XmasSound::Bell ? xmasBellAudio(s.freq, s.strike) : xmasHearthAudio(s.freq);
}

}  // namespace lw
