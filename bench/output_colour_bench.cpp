// Per-frame cost of the last output steps: the colour cube over a 1080p frame, the relief multiply, and
// bilinear picture sampling across a 1080p surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "render/frame.h"
#include "render/output_cube.h"
#include "render/picture_cache.h"
#include "render/relief.h"

namespace {

std::string curvyCube(int n) {
  std::string s = "LUT_3D_SIZE " + std::to_string(n) + "\n";
  char buf[96];
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        const float x = static_cast<float>(r) / static_cast<float>(n - 1);
        const float y = static_cast<float>(g) / static_cast<float>(n - 1);
        const float z = static_cast<float>(b) / static_cast<float>(n - 1);
        std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", std::pow(x, 1.1f), y * 0.95f, std::sqrt(z));
        s += buf;
      }
  return s;
}

lw::Frame testFrame() {
  lw::Frame f = lw::newFrame(1920, 1080);
  for (std::size_t i = 0; i < f.Pix.size(); ++i) f.Pix[i] = static_cast<std::uint8_t>(i * 13 + i / 7);
  return f;
}

void BM_ApplyCubeLUT(benchmark::State& st) {
  lw::Radiometric3DLUT lut;
  if (!lut.ImportCubeLUT(curvyCube(33))) st.SkipWithError("import failed");
  const lw::Frame src = testFrame();
  lw::Frame f = src;
  for (auto _ : st) {
    f.Pix = src.Pix;
    lw::applyCubeLUT(f, lut);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_ApplyCubeLUT)->Unit(benchmark::kMillisecond);

void BM_ReliefApply(benchmark::State& st) {
  const lw::Frame src = testFrame();
  std::vector<float> g(1920 * 1080);
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = 0.35f + 0.65f * static_cast<float>(i % 1000) / 1000.0f;
  lw::Frame f = src;
  for (auto _ : st) {
    f.Pix = src.Pix;
    lw::reliefApplyScaled(f, g);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_ReliefApply)->Unit(benchmark::kMillisecond);

void BM_SampleImg(benchmark::State& st) {
  lw::RGBAPicture p;
  p.w = 1024, p.h = 768, p.stride = 4 * 1024;
  p.pix.resize(4 * 1024 * 768);
  for (std::size_t i = 0; i < p.pix.size(); ++i) p.pix[i] = static_cast<std::uint8_t>(i * 5);
  for (auto _ : st) {
    float acc = 0;
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1920; ++x) acc += lw::sampleImg(p, (x + 0.5) / 1920, (y + 0.5) / 1080).g;
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_SampleImg)->Unit(benchmark::kMillisecond);

}  // namespace
