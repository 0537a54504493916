// Video colour conversion of a 1920 x 1080 4:2:0 frame into a 960 x 540 RGBA picture (step 2, BT.709), on
// one thread and spread over the row pool.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/row_dispatch.h"
#include "media/video/video_convert.h"

namespace {

constexpr int kW = 1920, kH = 1080;

struct Frame {
  std::vector<std::uint8_t> y, cb, cr;
  Frame() : y(kW * kH), cb(kW / 2 * kH / 2), cr(kW / 2 * kH / 2) {
    std::mt19937 rng(1);
    for (auto* p : {&y, &cb, &cr})
      for (auto& b : *p) b = static_cast<std::uint8_t>(16 + rng() % 220);
  }
  lw::YCbCrView view() const { return {kW, kH, y.data(), cb.data(), cr.data(), kW, kW / 2, lw::ChromaSubsampling::k420}; }
};

void run(benchmark::State& state, int processors) {
  static const Frame frame;
  lw::RowDispatcher pool(processors);
  lw::RGBAPicture out;
  for (auto _ : state) {
    lw::ycbcrToRGBA(frame.view(), out, &pool);
    benchmark::DoNotOptimize(out.pix.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_VideoConvert1080pOneThread(benchmark::State& state) { run(state, 1); }
void BM_VideoConvert1080pEightWorkers(benchmark::State& state) { run(state, 8); }
BENCHMARK(BM_VideoConvert1080pOneThread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoConvert1080pEightWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
