// Feature engine speed on a textured 1280 x 720 picture: corner detection, descriptors, and matching a
// picture against a shifted copy of itself with the consensus.
#include <benchmark/benchmark.h>

#include <random>

#include "calibration/vision/feature_match.h"
#include "calibration/vision/vision_engine.h"

namespace {

lw::GrayImage texture(int w, int h, int shift) {
  lw::GrayImage g;
  g.width = w;
  g.height = h;
  g.stride = w;
  g.pix.assign(static_cast<std::size_t>(w * h), 120);
  std::mt19937 rng(5);
  for (int i = 0; i < 1500; ++i) {
    const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w)) + shift, y0 = static_cast<int>(rng() % static_cast<unsigned>(h));
    const int rw = 4 + static_cast<int>(rng() % 40), rh = 4 + static_cast<int>(rng() % 40);
    const auto v = static_cast<std::uint8_t>(rng());
    for (int y = y0; y < std::min(h, y0 + rh); ++y) {
      for (int x = std::max(0, x0); x < std::min(w, x0 + rw); ++x) g.pix[static_cast<std::size_t>(y * w + x)] = v;
    }
  }
  return g;
}

void BM_DetectFAST(benchmark::State& st) {
  const lw::GrayImage g = texture(1280, 720, 0);
  auto e = lw::NewVisionEngine();
  for (auto _ : st) benchmark::DoNotOptimize(lw::DetectFAST(e.get(), g, 20));
}
BENCHMARK(BM_DetectFAST)->Unit(benchmark::kMillisecond);

void BM_ComputeORB(benchmark::State& st) {
  const lw::GrayImage g = texture(1280, 720, 0);
  auto e = lw::NewVisionEngine();
  auto kps = lw::DetectFAST(e.get(), g, 20);
  if (kps.size() > 2048) kps.resize(2048);
  for (auto _ : st) benchmark::DoNotOptimize(lw::ComputeORB(e.get(), g, kps));
  st.counters["keypoints"] = static_cast<double>(kps.size());
}
BENCHMARK(BM_ComputeORB)->Unit(benchmark::kMillisecond);

void BM_MatchAndSolve(benchmark::State& st) {
  auto e = lw::NewVisionEngine();
  auto describe = [&](const lw::GrayImage& g) {
    auto kps = lw::DetectFAST(e.get(), g, 20);
    if (kps.size() > 2048) kps.resize(2048);
    return lw::ComputeORB(e.get(), g, kps);
  };
  const auto a = describe(texture(1280, 720, 0));
  const auto b = describe(texture(1280, 720, 7));
  for (auto _ : st) {
    benchmark::DoNotOptimize(lw::MatchAndSolveHomography(e.get(), a.keypoints, b.keypoints, a.descriptors, b.descriptors));
  }
}
BENCHMARK(BM_MatchAndSolve)->Unit(benchmark::kMillisecond);

}  // namespace
