// Cost of putting a frame on a window (the projector shows every rendered frame this way) and of painting
// the control window's picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/window_system.h"
#include "ui/control_window.h"

namespace {

void BM_StretchSameSize(benchmark::State& st) {
  std::vector<std::uint8_t> src(1920 * 1080 * 4, 7), dst(src.size());
  lw::BgraView v{src.data(), src.size(), 1920, 1080};
  for (auto _ : st) {
    lw::stretchBgra(v, dst.data(), 1920, 1080);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_StretchSameSize);

void BM_StretchUp720To1080(benchmark::State& st) {
  std::vector<std::uint8_t> src(1280 * 720 * 4, 7), dst(1920 * 1080 * 4);
  lw::BgraView v{src.data(), src.size(), 1280, 720};
  for (auto _ : st) {
    lw::stretchBgra(v, dst.data(), 1920, 1080);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_StretchUp720To1080);

void BM_PaintControl(benchmark::State& st) {
  std::vector<std::uint8_t> px(1280 * 800 * 4);
  for (auto _ : st) {
    lw::paintControl(px.data(), 1280, 800);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_PaintControl);

}  // namespace
