// Every effect of the modern library's first, third, fourth and fifth groups painted at 960x540 through the
// router on the shared row pool, as the renderer paints a surface: one benchmark per effect, in
// milliseconds per frame. Then the cheapest effect three ways on one thread, to show what the front and the
// router add to a pixel: through the router, through the front alone, and through its link directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/row_dispatch.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_prepare.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/fx_room.h"
#include "effects/core/pixel_router.h"

namespace {

constexpr int W = 960, H = 540;
constexpr double kAspect = double(W) / H;
const lw::rgb kC1{0.9f, 0.6f, 0.3f}, kC2{0.1f, 0.2f, 0.5f};

const char* const kIds[] = {
    "m-bats", "m-blood", "m-doortrim", "m-edgerun", "m-embers", "m-eyes", "m-face", "m-fire", "m-fog", "m-frame",
    "m-ghosts", "m-lightning", "m-mirrorframe", "m-moonlight", "m-parallax", "m-portal", "m-reflect",
    "m-scanintro", "m-smartframe", "m-smartframe-gold", "m-spectral", "m-tvbezel", "m-web", "m-windowsash",
    "m-witch", "m-caustics", "m-kaleido", "m-lava", "m-matrix", "m-neongrid", "m-rain", "m-ripples",
    "m-starfield", "m-bubbles", "m-candles", "m-ghostpop", "m-leaves", "m-pumpkins", "m-spiders", "m-stained",
    "m-wisps", "m-crows", "m-eyeblink", "m-fireflies", "m-fireworks", "m-heartbeat", "m-lanterns", "m-moonbats",
    "m-skulls", "m-snowflakes", "m-tombstones"};

void registerFamilies() {
  lw::fxRegisterRoomPasses(lw::fxFamilyRegistry());
  lw::modernRegister();
}

void BM_ModernEffect(benchmark::State& state, std::string id) {
  registerFamilies();
  const lw::fxFamilies& fam = lw::fxFamilyRegistry();
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  double t = 3.3;
  for (auto _ : state) {
    lw::fxResolved r = lw::fxResolve(id, true, fam);
    const lw::fxRoutedPlan plan = lw::fxPlanRouted(r.id, r.route, fam, true);
    lw::fxCtx ctx;
    lw::modernSurfacePrep prep;
    lw::modernPrepareSurface(r.id, t, 1, kAspect, {}, ctx, prep);
    lw::cpuComputeRows(H, std::int64_t(W) * H, [&](int y) {
      const double v = (y + 0.5) / H;
      lw::rgb* out = frame.data() + std::size_t(y) * W;
      for (int x = 0; x < W; ++x) {
        out[x] = lw::fxPixelRoutedPlanned(plan, {}, (x + 0.5) / W, v, t, kC1, kC2, 1, 1, 1, kAspect, ctx);
      }
    });
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
}

enum class Path { Router, Front, Link };

// The chain link that paints the effect, called directly.
lw::rgb link(const lw::modernRoute& r, const lw::modernCall& a, const lw::fxCtx& ctx) {
  switch (r.dest) {
    case lw::modernDest::Link3: return lw::modernLink3(r.fx, a, &ctx).c;
    case lw::modernDest::Link4: return lw::modernLink4(r.fx, a, &ctx).c;
    case lw::modernDest::Link5: return lw::modernLink5(r.fx, a, &ctx).c;
    default: return lw::modernLink1(r.fx, a, &ctx).c;
  }
}

// One thread, so the per-pixel difference is not hidden by the pool.
void BM_CheapestPath(benchmark::State& state, const char* id, Path path) {
  registerFamilies();
  const lw::fxFamilies& fam = lw::fxFamilyRegistry();
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  const lw::fxCtx ctx;
  const lw::modernRoute route = lw::modernRouteOf(id);
  double t = 3.3;
  for (auto _ : state) {
    lw::fxResolved r = lw::fxResolve(id, true, fam);
    const lw::fxRoutedPlan plan = lw::fxPlanRouted(r.id, r.route, fam, true);
    for (int y = 0; y < H; ++y) {
      const double v = (y + 0.5) / H;
      for (int x = 0; x < W; ++x) {
        const double u = (x + 0.5) / W;
        lw::rgb c;
        switch (path) {
          case Path::Router: c = lw::fxPixelRoutedPlanned(plan, {}, u, v, t, kC1, kC2, 1, 1, 1, kAspect, ctx); break;
          case Path::Front: c = lw::fxModernLivePlanned(route, {id, u, v, t, kC1, kC2, 1, 1, kAspect, {}}, ctx).c; break;
          case Path::Link: c = link(route, {id, u, v, t, kC1, kC2, 1, 1, kAspect, {}}, ctx); break;
        }
        frame[std::size_t(y) * W + x] = c;
      }
    }
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const int kRegistered = [] {
  for (const char* id : kIds) {
    benchmark::RegisterBenchmark((std::string("BM_ModernEffect/") + id).c_str(), BM_ModernEffect, std::string(id))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return 0;
}();

// The edge runner (a perimeter distance and a few smooth steps) is the cheapest painted effect of the groups.
BENCHMARK_CAPTURE(BM_CheapestPath, router, "m-edgerun", Path::Router)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheapestPath, front, "m-edgerun", Path::Front)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheapestPath, link, "m-edgerun", Path::Link)->Unit(benchmark::kMillisecond);

}  // namespace
