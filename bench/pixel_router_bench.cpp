// The renderer's per-pixel path for a legacy effect: the surface's route planned once per frame, then the
// router and the legacy painter for every pixel of a 1920x1080 frame, on one thread and on the shared row
// pool. The span path paints each row as one span through the router; the painter alone (no router) is the
// baseline the router's added cost is read against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "base/row_dispatch.h"
#include "effects/core/pixel_router.h"

namespace {

void BM_RoutedLegacyFrame(benchmark::State& state, const char* id, bool depth, bool rows) {
  const int W = 1920, H = 1080;
  const double aspect = double(W) / H;
  const lw::rgb c1{1.0f, 0.5f, 0.1f}, c2{0.1f, 0.2f, 0.6f};
  lw::fxFamilies families;  // no other family registered: every pixel goes to its legacy painter
  lw::fxCtx ctx;
  if (depth) {
    ctx.DepthAt.fn = [](const void*, double u, double v, lw::fxDepthSample& s) {
      s = {0.3 + 0.4 * u * v, 0.1, -0.1, 0.99, true};
      return true;
    };
  }
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  double t = 0;
  for (auto _ : state) {
    lw::fxResolved r = lw::fxResolve(id, false, families);
    const lw::fxRoutedPlan plan = lw::fxPlanRouted(r.id, r.route, families, false);
    auto paintRow = [&](int y) {
      const double v = (y + 0.5) / H;
      lw::rgb* out = frame.data() + std::size_t(y) * W;
      for (int x = 0; x < W; ++x) {
        out[x] = lw::fxPixelRoutedPlanned(plan, {}, (x + 0.5) / W, v, t, c1, c2, 1, 1, 1, aspect, ctx);
      }
    };
    if (rows) {
      lw::cpuComputeRows(H, std::int64_t(W) * H, paintRow);
    } else {
      for (int y = 0; y < H; ++y) paintRow(y);
    }
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  state.counters["time_per_pixel"] =
      benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, solid, "solid", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, fog, "fog", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, fog_depth, "fog", true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, plasma, "plasma", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, default_wave, "not-a-legacy-id", false, false)->Unit(benchmark::kMillisecond);
// Wall time is what the renderer waits for on the row pool.
BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, fog_rows, "fog", false, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RoutedLegacyFrame, plasma_rows, "plasma", false, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// The row-at-a-time path: the router over a span per row, or (router false) the legacy span painter alone.
void BM_SpanLegacyFrame(benchmark::State& state, const char* id, bool router) {
  const int W = 1920, H = 1080;
  const double aspect = double(W) / H;
  const lw::rgb c1{1.0f, 0.5f, 0.1f}, c2{0.1f, 0.2f, 0.6f};
  lw::fxFamilies families;
  lw::fxCtx ctx;
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  std::vector<double> us(W), vs(W);
  for (int x = 0; x < W; ++x) us[x] = (x + 0.5) / W;
  double t = 0;
  for (auto _ : state) {
    lw::fxResolved r = lw::fxResolve(id, false, families);
    const lw::fxRoutedPlan plan = lw::fxPlanRouted(r.id, r.route, families, false);
    const lw::LegacyKind kind = lw::fxLegacyKindOf(r.id);
    lw::fxCtx local = ctx;
    lw::SpanIn in;
    in.u = us.data(), in.v = vs.data(), in.n = W;
    in.clock = t, in.speed = 1, in.scale = 1, in.inten = 1, in.aspect = aspect, in.c1 = c1, in.c2 = c2;
    for (int y = 0; y < H; ++y) {
      std::fill(vs.begin(), vs.end(), (y + 0.5) / H);
      lw::rgb* out = frame.data() + std::size_t(y) * W;
      if (router) {
        lw::fxShadeRoutedSpan(plan, in, local, out);
      } else {
        lw::fxLegacySpan(kind, us.data(), vs.data(), W, t, c1, c2, 1, 1, aspect, ctx, out);
      }
    }
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  state.counters["time_per_pixel"] =
      benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(BM_SpanLegacyFrame, solid_router, "solid", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanLegacyFrame, solid_alone, "solid", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanLegacyFrame, wave_router, "not-a-legacy-id", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanLegacyFrame, wave_alone, "not-a-legacy-id", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanLegacyFrame, fog_router, "fog", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpanLegacyFrame, fog_alone, "fog", false)->Unit(benchmark::kMillisecond);

}  // namespace
