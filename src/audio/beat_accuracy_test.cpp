// Beat and tempo accuracy on synthesised music with known onsets, fed block by block through the capture
// loop's block work at each capture rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "audio/audio_reactive_loop.h"
#include "audio/beat_factor.h"
#include "effects/core/audio_reactive.h"

namespace lw {
namespace {

constexpr double kPi = std::numbers::pi;

std::int64_t synthNowNs = 0;
std::int64_t synthNow() { return synthNowNs; }

enum class Kind { Clicks, Band, Tone, Quiet, Noise };

struct Track {
  const char* name;
  Kind kind;
  double bpm;  // 0: no tempo
};

// The track's sample at time t (seconds), as a value in -1..1, and the true onsets.
struct Synth {
  Track tr;
  std::mt19937 rng{7};
  std::normal_distribution<double> noise{0, 1};

  double at(double t) {
    const double beat = 60 / tr.bpm;
    switch (tr.kind) {
      case Kind::Clicks: {
        const double s = std::fmod(t, beat);
        return s < 0.012 ? 0.7 * std::sin(2 * kPi * 1000 * s) * (1 - s / 0.012) : 0;
      }
      case Kind::Band: {
        const double s = std::fmod(t, beat), e = std::fmod(t, beat / 2);
        const double kickF = 50 + 90 * std::exp(-s * 30);  // a falling drum pitch
        const double kick = 0.8 * std::exp(-s * 18) * std::sin(2 * kPi * kickF * s);
        const double hat = e < 0.01 ? 0.05 * noise(rng) * (1 - e / 0.01) : 0;
        const int bar = static_cast<int>(t / (4 * beat)) % 2;
        const double bass = 0.08 * std::sin(2 * kPi * (bar ? 55.0 : 65.4) * t);
        const double pad = 0.04 * (std::sin(2 * kPi * 220 * t) + std::sin(2 * kPi * 277.2 * t) + std::sin(2 * kPi * 329.6 * t));
        return kick + hat + bass + pad;
      }
      case Kind::Tone: return 0.5 * std::sin(2 * kPi * 440 * t);
      case Kind::Quiet: return 0.004 * noise(rng);
      case Kind::Noise: return 0.25 * noise(rng);
    }
    return 0;
  }
};

struct Figures {
  double recall = 1, precision = 1;
  double minBpm = 1e9, maxBpm = 0;
  bool tempoAfter4 = true;  // a tempo was published at every block after the first 4 s
  bool anyTempo = false;
};

Figures run(const Track& tr, int rate, double seconds) {
  synthNowNs = 1'700'000'000'000'000'000;
  setTempoClock(synthNow);
  audioBPMReset();
  setBeatFactor(1.45);
  audioMode = 1;
  Synth syn{tr};
  MicBlockProcessor proc(rate);
  const int n = rate / 20;
  const double blockSec = static_cast<double>(n) / rate;
  std::vector<std::int16_t> block(static_cast<std::size_t>(n));
  std::vector<int> beatBlocks;
  Figures f;
  const int blocks = static_cast<int>(seconds / blockSec);
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < n; ++i) {
      const double v = std::clamp(syn.at(static_cast<double>(b * n + i) / rate), -1.0, 1.0);
      block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 32767));
    }
    synthNowNs += static_cast<std::int64_t>(blockSec * 1e9);
    if (proc.process(block).beat) beatBlocks.push_back(b);
    const double bpm = currentBPM();
    f.anyTempo = f.anyTempo || bpm > 0;
    if ((b + 1) * blockSec > 4) {
      f.minBpm = std::min(f.minBpm, bpm);
      f.maxBpm = std::max(f.maxBpm, bpm);
      f.tempoAfter4 = f.tempoAfter4 && bpm > 0;
    }
  }
  setTempoClock(nullptr);
  audioBPMReset();
  if (tr.bpm > 0 && tr.kind != Kind::Tone && tr.kind != Kind::Quiet && tr.kind != Kind::Noise) {
    std::vector<int> truth;  // the block holding each onset
    for (double t = 0; t < blocks * blockSec; t += 60 / tr.bpm) truth.push_back(static_cast<int>(t / blockSec));
    auto near = [](const std::vector<int>& in, int b) {
      return std::any_of(in.begin(), in.end(), [b](int x) { return std::abs(x - b) <= 1; });
    };
    int found = 0, right = 0;
    for (int t : truth) found += near(beatBlocks, t);
    for (int b : beatBlocks) right += near(truth, b);
    f.recall = static_cast<double>(found) / static_cast<double>(truth.size());
    f.precision = beatBlocks.empty() ? 0 : static_cast<double>(right) / static_cast<double>(beatBlocks.size());
  }
  return f;
}

TEST(BeatAccuracy, SynthesisedTracksAtEachRate) {
  const Track tracks[] = {
      {"clicks 90", Kind::Clicks, 90},   {"clicks 120", Kind::Clicks, 120}, {"clicks 174", Kind::Clicks, 174},
      {"band 100", Kind::Band, 100},     {"band 128", Kind::Band, 128},     {"steady tone", Kind::Tone, 0},
      {"quiet room", Kind::Quiet, 0},    {"white noise", Kind::Noise, 0},
  };
  for (const Track& tr : tracks) {
    for (int rate : {8000, 16000, 44100}) {
      const Figures f = run(tr, rate, 16);
      std::printf("%-12s %5d Hz  recall %.3f  precision %.3f  tempo %.2f..%.2f\n", tr.name, rate, f.recall,
                  f.precision, f.minBpm, f.maxBpm);
      if (tr.bpm == 0) {
        EXPECT_FALSE(f.anyTempo) << tr.name << " at " << rate;
        continue;
      }
      EXPECT_TRUE(f.tempoAfter4) << tr.name << " at " << rate;
      EXPECT_GE(f.minBpm, tr.bpm * 0.95) << tr.name << " at " << rate;
      EXPECT_LE(f.maxBpm, tr.bpm * 1.05) << tr.name << " at " << rate;
      EXPECT_GE(f.recall, 0.9) << tr.name << " at " << rate;
      EXPECT_GE(f.precision, 0.9) << tr.name << " at " << rate;
    }
  }
}

}  // namespace
}  // namespace lw
