#include "audio/beatflux.h"

#include <algorithm>
#include <numeric>

#include "audio/beat.h"

namespace lw {

FluxHit fluxDet::update(const std::array<float, Spectrum::kBands>& bands, double now) {
  int first = -1, end = -1;
  for (int i = 0; i < Spectrum::kBands; ++i) {
    const double f = Spectrum::bandFreq(i);
    if (f >= loHz && f <= hiHz) {
      if (first < 0) first = i;
      end = i + 1;
    }
  }
  if (first < 0) return {};
  float sum = 0;
  for (int i = first; i < end; ++i) sum += bands[static_cast<std::size_t>(i)];
  const float mean = sum / static_cast<float>(end - first);
  agcPeak = mean > agcPeak ? mean : agcPeak * agcDecay;
  agcPeak = std::max(agcPeak, 1e-9f);
  const float norm = mean / agcPeak;
  const float flux = norm - smooth;
  smooth = smooth * (1 - smoothAlpha) + norm * smoothAlpha;
  const bool hit = flux > threshold && (lastHit == 0 || now - lastHit >= minGapSec);
  if (hit) lastHit = now;
  return {hit, std::min(1.0, static_cast<double>(flux / threshold)), std::min(1.0, static_cast<double>(smooth))};
}

spectralBeat::spectralBeat() {
  kick = {25, 130, 0.35f, 0.3f, 0.9995f, 0.3};
  hat = {5000, 12000, 0.35f, 0.3f, 0.9992f, 0.06};
}

spectralBeat newSpectralBeat() { return spectralBeat(); }

void spectralBeat::update(const Spectrum& s, const std::array<float, Spectrum::kBands>& bands, int hops) {
  const double dt = 1024.0 * hops / s.rate();
  t += dt;
  step_ = std::max(step_, dt);
  const FluxHit k = kick.update(bands, t);
  Kick = k.hit;
  KickStrength = k.strength;
  BassEnergy = k.energy;
  if (Kick) onKick(t);
  const FluxHit h = hat.update(bands, t);
  Hat = h.hit;
  HatStrength = h.strength;
  HatEnergy = h.energy;
  if (Hat) hatHits.push_back(t);
  computeRate();
}

void spectralBeat::onKick(double k) {
  if (lastKickT > 0 && k - lastKickT < 2) {
    intervals.push_back(k - lastKickT);
    if (intervals.size() > 8) intervals.erase(intervals.begin());
    // As the energy detector takes it, from four intervals around their upper median: one missed or doubled
    // kick must not pull the tempo.
    if (intervals.size() >= 4) BPM = 60 / steadyInterval(intervals, step_);
  }
  lastKickT = k;
}

void spectralBeat::computeRate() {
  const auto recent = std::count_if(hatHits.begin(), hatHits.end(), [&](double h) { return h >= t - 2; });
  const auto old = std::find_if(hatHits.begin(), hatHits.end(), [&](double h) { return h >= t - 8; });
  hatHits.erase(hatHits.begin(), old);
  HatRate = static_cast<double>(recent) * 0.5;
  const double f = std::max(BPM / 60 * 2, 3.0);
  const double g = std::clamp((HatRate - 1.8 * f) / (4.5 * f - 1.8 * f), 0.0, 1.0);
  if (g > Buildup) {
    Buildup = 0.85 * Buildup + 0.15 * g;
  } else if (HatEnergy < 0.1 && BassEnergy < 0.1) {
    Buildup = 0.92 * Buildup;
  } else {
    Buildup = 0.998 * Buildup + 0.002 * g;
  }
}

}  // namespace lw
