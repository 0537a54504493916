// Calibration kernels: pattern rendering at projector size, the small decompositions, and a robust fit.
#include <benchmark/benchmark.h>

#include <cmath>

#include "calibration/vc/vc_linalg.h"
#include "calibration/vc/vc_patterns.h"
#include "calibration/vc/vc_random.h"

namespace {

using namespace lw;

void BM_RenderGrayColumns1080p(benchmark::State& st) {
  const auto list = vcGeometryPatterns(vcPatternSetStandard, 1920, 1080);
  vcFrame f = vcNewFrame(1920, 1080);
  for (auto _ : st) {
    vcRenderPatternInto(f, list[static_cast<std::size_t>(st.range(0))]);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_RenderGrayColumns1080p)->Arg(2)->Arg(30)->Arg(84);  // Gray column, Gray row, phase column

void BM_RenderDots1080p(benchmark::State& st) {
  vcPattern p;
  p.Kind = vcPatDots;
  p.Count = 300;
  p.Seed = 1;
  vcFrame f = vcNewFrame(1920, 1080);
  for (auto _ : st) {
    vcRenderPatternInto(f, p);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_RenderDots1080p);

vcMat randomMat(std::int64_t r, std::int64_t c) {
  vcPCG rng(3, 4);
  vcMat m = vcNewMat(r, c);
  for (double& v : m.D) v = rng.NormFloat64();
  return m;
}

void BM_SVD(benchmark::State& st) {
  const vcMat A = randomMat(st.range(0), 9);
  for (auto _ : st) benchmark::DoNotOptimize(vcSVD(A));
}
BENCHMARK(BM_SVD)->Arg(9)->Arg(100);

void BM_EigSym9(benchmark::State& st) {
  const vcMat B = randomMat(9, 9);
  vcMat A = vcNewMat(9, 9);
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 9; ++j) {
      double s = 0;
      for (int k = 0; k < 9; ++k) s += B.At(k, i) * B.At(k, j);
      A.Set(i, j, s);
    }
  }
  for (auto _ : st) benchmark::DoNotOptimize(vcEigSym(A));
}
BENCHMARK(BM_EigSym9);

void BM_HuberLM7(benchmark::State& st) {
  // Seven parameters, 2000 residuals: a sum of two damped sines with an offset.
  const std::int64_t n = 2000;
  const double truth[7] = {1, 0.7, 0.3, 0.5, 1.3, 0.2, 0.1};
  auto model = [](std::span<const double> q, double t) {
    return q[0] * std::sin(q[1] * t + q[2]) * std::exp(-q[6] * t) + q[3] * std::cos(q[4] * t) + q[5];
  };
  std::vector<double> ys(static_cast<std::size_t>(n));
  vcPCG rng(9, 9);
  for (std::int64_t i = 0; i < n; ++i) {
    const double t = 0.01 * static_cast<double>(i);
    ys[static_cast<std::size_t>(i)] = model(truth, t) + (rng.IntN(20) == 0 ? 5 * rng.NormFloat64() : 0);
  }
  const vcResidualFunc res = [&](std::span<const double> q, std::span<double> out) {
    for (std::int64_t i = 0; i < n; ++i) {
      out[static_cast<std::size_t>(i)] = model(q, 0.01 * static_cast<double>(i)) - ys[static_cast<std::size_t>(i)];
    }
  };
  const std::vector<double> start = {0.9, 0.75, 0.25, 0.45, 1.25, 0.25, 0.12};
  vcLMOptions o;
  o.Huber = 1e-3;
  for (auto _ : st) benchmark::DoNotOptimize(vcLM(res, {}, n, start, o));
}
BENCHMARK(BM_HuberLM7);

}  // namespace
