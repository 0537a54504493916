// The sixth and seventh groups of modern effects through the front on a planned route: one 1920x1080
// frame on one thread, for the heaviest looks (bulbs, pieces, layers, the clock's local time) and a light one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "effects/builtin/modern_chain.h"

namespace {

void BM_ModernFrame(benchmark::State& state, const char* id) {
  const int W = 1920, H = 1080;
  const double aspect = double(W) / H;
  const lw::rgb c1{0.9f, 0.6f, 0.3f}, c2{0.1f, 0.2f, 0.5f};
  const lw::fxCtx ctx;
  const lw::fxClock now = lw::fxClock(std::chrono::seconds(1'797'476'400));
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  double t = 3.3;
  for (auto _ : state) {
    const lw::modernRoute route = lw::modernRouteOf(id);
    for (int y = 0; y < H; ++y) {
      const double v = (y + 0.5) / H;
      lw::rgb* out = frame.data() + std::size_t(y) * W;
      for (int x = 0; x < W; ++x) {
        lw::modernCall a{id, (x + 0.5) / W, v, t, c1, c2, 1, 1, aspect, now};
        out[x] = lw::fxModernLivePlanned(route, a, ctx).c;
      }
    }
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  state.counters["time_per_pixel"] =
      benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_ModernFrame, ink, "m-ink")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, depth, "m-depth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, grain, "m-grain")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, clock, "m-clock")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, garland, "m-garland")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, confetti, "m-confetti")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, ornaments, "m-ornaments")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, wormhole, "m-wormhole")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModernFrame, smoke, "m-smoke")->Unit(benchmark::kMillisecond);

}  // namespace
