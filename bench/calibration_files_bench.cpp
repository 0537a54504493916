// The residual warp's inverse table and the radial lens fit: filling a 1920 x 1080 table for a 200-knot
// warp on the row pool (the plan builder does this once per fit and frame size), reading a filled table
// as the renderer does every frame, and fitting k1 and k2 to 80 pairs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "calibration/lens_fit.h"
#include "mapping/gp_warp.h"
#include "mapping/gp_warp_cache.h"
#include "mapping/lens_model.h"

namespace {

using namespace lw;

const Homography kH{{0.9, 0.05, 0.03, -0.02, 0.95, 0.04, 0.01, 0.02, 1}};

std::shared_ptr<const gpWarp> warp200() {
  std::vector<Pt> cam, proj;
  for (int i = 0; i < 200; ++i) {
    const double x = 0.05 + 0.9 * ((i % 20) + 0.3 * std::sin(i * 1.7)) / 20;
    const double y = 0.05 + 0.9 * ((i / 20) + 0.3 * std::cos(i * 2.3)) / 10;
    const Pt p = kH.apply(x, y);
    cam.push_back({x, y});
    proj.push_back({p.x + 3.0 / 1920 * std::sin(2.1 * x), p.y + 3.0 / 1080 * std::cos(1.7 * y)});
  }
  return fitGPWarp(cam, proj, 200, 0.15, 1e-4);
}

void BM_GpInvTablePrefill1080p(benchmark::State& st) {
  const auto w = warp200();
  for (auto _ : st) {
    auto t = newGPInvTable(w, 1920, 1080);
    t->prefill();
    benchmark::DoNotOptimize(t->computedCells());
  }
  st.counters["knots"] = static_cast<double>(w->knots.size());
}
BENCHMARK(BM_GpInvTablePrefill1080p)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_GpInvTableFrameRead1080p(benchmark::State& st) {
  const auto t = newGPInvTable(warp200(), 1920, 1080);
  t->prefill();
  for (auto _ : st) {
    double s = 0;
    for (int row = 0; row < 1080; ++row) {
      const double y = (row + 0.5) / 1080;
      for (int col = 0; col < 1920; ++col) s += t->at((col + 0.5) / 1920, y).x;
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_GpInvTableFrameRead1080p)->Unit(benchmark::kMillisecond);

void BM_FitK1K2A80(benchmark::State& st) {
  std::vector<Pt> cam, tgt;
  for (int i = 0; i < 80; ++i) {
    const Pt u{0.05 + 0.9 * (i % 10) / 9.0, 0.05 + 0.9 * (i / 10) / 7.0};
    cam.push_back(distortPtA(0.08, -0.02, 1.778, u));
    tgt.push_back(kH.apply(u.x, u.y));
  }
  for (auto _ : st) benchmark::DoNotOptimize(fitK1K2A(cam, tgt, true, 1.778));
}
BENCHMARK(BM_FitK1K2A80)->Unit(benchmark::kMillisecond);

}  // namespace
