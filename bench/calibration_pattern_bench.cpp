// The projector half of a calibration pattern and the camera-side picture arithmetic, at full size: the
// pattern is drawn once per projector frame, and every dot measurement takes a difference picture.
#include <benchmark/benchmark.h>

#include <random>

#include "calibration/dots/dot_images.h"
#include "calibration/dots/draw_pattern.h"

namespace lw {
namespace {

void BM_DrawPatternPlane1080p(benchmark::State& state) {
  PatternValue p;
  p.on = true;
  p.pw = 960;
  p.ph = 540;
  p.plane.resize(std::size_t(p.pw) * std::size_t(p.ph));
  for (std::size_t i = 0; i < p.plane.size(); ++i) p.plane[i] = float(i % 256);
  p.gain = 80;
  Frame f = newFrame(1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(drawPattern(p, f));
}
BENCHMARK(BM_DrawPatternPlane1080p)->Unit(benchmark::kMillisecond);

void BM_DrawPattern30Dots1080p(benchmark::State& state) {
  PatternValue p;
  p.on = true;
  p.r = 0.02;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.05, 0.95);
  for (int i = 0; i < 30; ++i) p.pts.push_back({u(rng), u(rng)});
  Frame f = newFrame(1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(drawPattern(p, f));
}
BENCHMARK(BM_DrawPattern30Dots1080p)->Unit(benchmark::kMillisecond);

void BM_DiffImg720p(benchmark::State& state) {
  gray32 dark{std::vector<float>(1280 * 720, 20.0f), 1280, 720}, lit = dark;
  for (int y = 350; y < 370; ++y) {
    for (int x = 630; x < 650; ++x) lit.px[std::size_t(y * 1280 + x)] = 200;
  }
  for (auto _ : state) benchmark::DoNotOptimize(diffImg(dark, lit));
}
BENCHMARK(BM_DiffImg720p)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lw
