// Row dispatch against a serial loop on a per-pixel shading pass the size of a 1080p frame: a plasma-like
// colour from a few sines and an exponential per pixel, written as BGRA bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/row_dispatch.h"

namespace {

constexpr int kW = 1920, kH = 1080;

void shadeRow(std::vector<std::uint32_t>& frame, int y, double t) {
  const double v = static_cast<double>(y) / kH;
  std::uint32_t* row = frame.data() + static_cast<std::size_t>(y) * kW;
  for (int x = 0; x < kW; ++x) {
    const double u = static_cast<double>(x) / kW;
    const double a = std::sin(u * 9.0 + t) + std::sin(v * 7.0 - t * 1.3) + std::sin((u + v) * 5.0 + t * 0.7);
    const double d = std::exp(-((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 4.0);
    const double r = 0.5 + 0.5 * std::sin(a * 3.14159 + d);
    const double g = 0.5 + 0.5 * std::sin(a * 3.14159 + 2.094 + d);
    const double b = 0.5 + 0.5 * std::sin(a * 3.14159 + 4.188 + d);
    row[x] = 0xff000000u | (static_cast<std::uint32_t>(r * 255.0) << 16) |
             (static_cast<std::uint32_t>(g * 255.0) << 8) | static_cast<std::uint32_t>(b * 255.0);
  }
}

void BM_ShadeSerial(benchmark::State& state) {
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(kW) * kH);
  double t = 0;
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) shadeRow(frame, y, t);
    benchmark::DoNotOptimize(frame.data());
    t += 0.016;
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ShadeSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShadeRows(benchmark::State& state) {
  lw::RowDispatcher pool(static_cast<int>(state.range(0)));
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(kW) * kH);
  double t = 0;
  for (auto _ : state) {
    pool.computeRows(kH, static_cast<std::int64_t>(kW) * kH, [&](int y) { shadeRow(frame, y, t); });
    benchmark::DoNotOptimize(frame.data());
    t += 0.016;
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_ShadeRows)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dispatch cost itself: a job just above the parallel threshold with almost no work per row.
void BM_DispatchOverhead(benchmark::State& state) {
  lw::RowDispatcher pool(8);
  std::vector<std::uint32_t> out(128);
  for (auto _ : state) {
    pool.computeRows(128, 16384, [&](int y) { out[static_cast<std::size_t>(y)] += static_cast<std::uint32_t>(y); });
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DispatchOverhead)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
