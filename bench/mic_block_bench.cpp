// All work of one 50 ms microphone block at 44.1 kHz: both beat detectors, the lookahead, the spectrum
// frames and the published values (time per block).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/audio_reactive_loop.h"
#include "effects/core/audio_reactive.h"

namespace {

void BM_MicBlock44k(benchmark::State& state) {
  constexpr int rate = 44100, n = rate / 20;
  // 10 s of a kick every half second over a pad, cut into blocks that the loop then repeats.
  std::vector<std::vector<std::int16_t>> blocks(200, std::vector<std::int16_t>(n));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(b * n + static_cast<std::size_t>(i)) / rate;
      const double s = std::fmod(t, 0.5);
      const double v = 0.7 * std::exp(-s * 18) * std::sin(2 * std::numbers::pi * 60 * s) +
                       0.1 * std::sin(2 * std::numbers::pi * 220 * t);
      blocks[b][static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 32767));
    }
  }
  lw::audioMode = 2;
  lw::MicBlockProcessor proc(rate);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(proc.process(blocks[k]));
    k = (k + 1) % blocks.size();
  }
  lw::audioBPMReset();
  lw::setAudioMul(1.0);
}
BENCHMARK(BM_MicBlock44k)->Unit(benchmark::kMicrosecond);

}  // namespace
