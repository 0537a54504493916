#include "effects/builtin/modern_shade.h"

#include <algorithm>
#include <cmath>

#include "effects/core/audio_reactive.h"

namespace lw {
namespace {

std::array<float, kToneLUTSize> makeToneLUT() {
  std::array<float, kToneLUTSize> t{};
  for (int i = 0; i < kToneLUTSize; ++i) t[i] = static_cast<float>(1 - std::exp(-1.35 * i / 512.0));
  return t;
}

const std::array<float, kToneLUTSize>& toneTable() {
  static const std::array<float, kToneLUTSize> t = makeToneLUT();
  return t;
}

float toneChannel(double x) {
  if (!(x >= 0)) return 0;  // negative or NaN
  if (x >= 8) return 1;
  double s = 512 * x;
  std::int64_t i = truncToI64(s);
  float f = static_cast<float>(s - static_cast<double>(i));
  const auto& t = toneLUT;
  return t[i] + f * (t[i + 1] - t[i]);
}

float acesChannel(double x) {
  if (!(x > 0)) return 0;
  double y = x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14);
  if (std::isnan(y)) y = 1;  // infinite input
  return static_cast<float>(std::clamp(y, 0.0, 1.0));
}

}  // namespace

const std::array<float, kToneLUTSize>& toneLUT = toneTable();

const std::array<rampStop, 6> fireRamp = {{{0, 0, 0, 0},
                                           {0.2, 0.25, 0.01, 0},
                                           {0.45, 0.9, 0.12, 0},
                                           {0.7, 1.6, 0.6, 0.05},
                                           {0.9, 2.2, 1.5, 0.45},
                                           {1.0, 2.6, 2.3, 1.6}}};

const std::array<rgb64, 6> jewelPalette = {{{1, 0.45, 0.04},
                                            {0.55, 0.12, 0.95},
                                            {0.1, 0.85, 0.3},
                                            {0.95, 0.1, 0.15},
                                            {1, 0.8, 0.12},
                                            {0.12, 0.4, 1}}};

rgb tone(double r, double g, double b) { return {toneChannel(r), toneChannel(g), toneChannel(b)}; }

rgb tonec(rgb c, double k) {
  return tone(static_cast<double>(c.r) * k, static_cast<double>(c.g) * k, static_cast<double>(c.b) * k);
}

rgb toneACES(rgb c) { return {acesChannel(c.r), acesChannel(c.g), acesChannel(c.b)}; }

double fbm3(double x, double y) {
  return 0.55 * vnoise(x, y) + 0.3 * vnoise(2.07 * x + 5.2, 2.07 * y + 1.3) +
         0.15 * vnoise(4.3 * x + 9.1, 4.3 * y + 3.7);
}

rgb64 ramp(double x, std::span<const rampStop> stops) {
  if (stops.empty()) return {};
  if (!(x > stops[0].pos)) {
    if (std::isnan(x)) return {};
    return {stops[0].r, stops[0].g, stops[0].b};
  }
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (x <= stops[i].pos) {
      const rampStop& a = stops[i - 1];
      const rampStop& b = stops[i];
      double w = (x - a.pos) / (b.pos - a.pos);
      return {a.r + w * (b.r - a.r), a.g + w * (b.g - a.g), a.b + w * (b.b - a.b)};
    }
  }
  const rampStop& l = stops.back();
  return {l.r, l.g, l.b};
}

rgb64 jewel(double p) {
  if (!std::isfinite(p)) p = 0;
  double b = std::fmod(p, 6.0);
  if (b < 0) b += 6;
  std::int64_t i = truncToI64(b) % 6;
  std::int64_t j = (i + 1) % 6;
  double f = smooth(0.3, 0.7, fract(b));
  const rgb64& P = jewelPalette[i];
  const rgb64& Q = jewelPalette[j];
  return {P.r + (Q.r - P.r) * f, P.g + (Q.g - P.g) * f, P.b + (Q.b - P.b) * f};
}

double fxEffectiveAudioMul(const fxCtx& ctx) {
  double g = audioReactiveMulNow();
  if (!ctx.Audio.HasAudio) return g;
  const fxAudio& a = ctx.Audio;
  double s = clamp01(0.48 * a.Bass + 0.2 * a.Mid + 0.18 * a.High + 0.55 * a.BeatPulse + 0.25 * a.Level);
  return std::max(g, 0.85 + 0.85 * s);
}

}  // namespace lw
