// The spectral onset detector of audio-reactive mode: a kick band whose hits give beats and a tempo, and a
// hi-hat band whose hit rate against the tempo gives a build-up value. Used by the capture task only.
#pragma once

#include <array>
#include <vector>

#include "audio/showaudio/spectrum.h"

namespace lw {

struct FluxHit {
  bool hit = false;
  double strength = 0, energy = 0;
};

struct fluxDet {
  double loHz = 0, hiHz = 0;
  float smoothAlpha = 0, threshold = 0, agcDecay = 0;
  double minGapSec = 0;
  float smooth = 0, agcPeak = 0;
  double lastHit = 0;

  // The band mean over the bands whose centre lies in loHz..hiHz; nothing when none qualifies.
  FluxHit update(const std::array<float, Spectrum::kBands>& bands, double now);
};

class spectralBeat {
 public:
  spectralBeat();
  // The latest band set of the analyser, after `hops` band sets were computed since the last update: the
  // clock follows the audio, one hop per band set.
  void update(const Spectrum& s, const std::array<float, Spectrum::kBands>& bands, int hops = 1);

  fluxDet kick, hat;
  double t = 0;
  std::vector<double> intervals;
  double BPM = 0;
  bool Kick = false;
  double KickStrength = 0, BassEnergy = 0;
  bool Hat = false;
  double HatStrength = 0, HatEnergy = 0, HatRate = 0, Buildup = 0;
  std::vector<double> hatHits;
  double lastKickT = 0;

 private:
  double step_ = 0;  // the largest clock step so far
  void onKick(double k);
  void computeRate();
};

spectralBeat newSpectralBeat();

}  // namespace lw
