// The room placement and the room's shading for every pixel of a 1920x1080 surface on a context that holds
// every depth source at once, and the same through the full router with a modern effect. The per-pixel path
// must not allocate: every malloc, calloc, realloc and operator new of the process is counted while the
// frame is painted, and a frame that allocated fails the benchmark.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_prepare.h"
#include "effects/core/fx_room.h"
#include "effects/core/pixel_router.h"
#include "effects/families/room_engines/env_state.h"
#include "effects/families/vadovi/objiq_know.h"
#include "effects/families/zovo/t5_room3d.h"
#include "mapping/t3_lut.h"

namespace {
std::atomic<long> gAllocs{0};
std::atomic<bool> gCounting{false};
inline void counted() {
  if (gCounting.load(std::memory_order_relaxed)) gAllocs.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n) {
  counted();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t m) {
  counted();
  return __libc_calloc(n, m);
}
void* realloc(void* p, std::size_t n) {
  counted();
  return __libc_realloc(p, n);
}
}

void* operator new(std::size_t n) {
  counted();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int W = 1920, H = 1080;

// A room with every source the sampler merges: a sampler that answers flat on the left half (so the later
// sources are asked), a depth map, a normal grid, learned knowledge with cards, a wrap table, a room 3D
// grid, the environment's photo, and layout and peer outlines.
struct Room {
  std::vector<float> depth = std::vector<float>(64 * 36);
  lw::fxDepthMap map;
  std::vector<float> normals = std::vector<float>(32 * 18 * 3);
  lw::objiqKnow know;
  lw::T3LUT t3;
  lw::t5Room3D room3d;
  lw::EnvState env;
  std::vector<lw::fxOutline> layout{{{}, "lamp", 0.1, 0.2, 0.3, 0.7}, {{}, "seat", 0.5, 0.5, 0.9, 0.95},
                                    {{}, "window", 0.35, 0.05, 0.6, 0.4}, {{}, "wall", 0, 0, 1, 1}};
  std::vector<lw::fxOutline> peers{{{}, "m-fire", 0.7, 0.1, 0.95, 0.3}};
  lw::fxCtx ctx;

  Room() {
    for (int i = 0; i < 64 * 36; ++i) depth[i] = 0.3f + 0.4f * float(i % 64) / 64;
    map = {64, 36, depth, {}};
    for (int i = 0; i < 32 * 18; ++i) normals[3 * i] = 0.1f, normals[3 * i + 2] = 1;
    know.W = 16, know.H = 9;
    know.Height.assign(16 * 9, 0.05f);
    know.Normal.assign(16 * 9 * 3, 0);
    know.Cards = {{"cup", 0.1, {0.6, 0.6, 0.8, 0.9}}, {"floor", 0.2, {0, 0.8, 1, 1}}};
    t3.NW = 8, t3.NH = 8;
    t3.UVNormal.assign(8 * 8 * 3, 0.5f);
    room3d.GridW = 8, room3d.GridH = 8;
    room3d.Grid.assign(64, 0.4f);
    env.Depth.W = 32, env.Depth.H = 18;
    env.Depth.Lum.assign(32 * 18, 0.5f);
    ctx.DepthAt.fn = [](const void*, double u, double v, lw::fxDepthSample& s) {
      s = {0.3 + 0.4 * u * v, u < 0.5 ? 0.0 : 0.2, 0, 0.98, true};
      return v < 0.9;
    };
    ctx.Depth = &map;
    lw::fxSetNormals(ctx, normals, 32, 18);
    ctx.Know = &know;
    ctx.T3 = &t3;
    ctx.Room3D = &room3d;
    ctx.Env = &env;
    ctx.Layout = layout;
    ctx.Peers = peers;
  }
};

void registerFamilies() {
  lw::fxFamilies& fam = lw::fxFamilyRegistry();
  lw::fxRegisterRoomPasses(fam);
  fam.t3NormalAtUV = [](const lw::T3LUT& t, double u, double v, double (&n)[3]) { return t.normalAtUV(u, v, n); };
  lw::modernRegister();
}

// The counter must see an allocation made on purpose, or a zero below would prove nothing.
bool counterWorks() {
  gAllocs = 0;
  gCounting = true;
  auto* probe = new std::vector<int>(16);
  benchmark::DoNotOptimize(probe);
  gCounting = false;
  delete probe;
  return gAllocs.load() >= 2;
}

void finish(benchmark::State& state, long allocs) {
  if (!counterWorks()) state.SkipWithError("the allocation counter is not hooked in");
  state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
  state.counters["time_per_pixel"] =
      benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (allocs != 0) state.SkipWithError("the per-pixel room path allocated");
}

void BM_PlaceAndEnhance(benchmark::State& state) {
  registerFamilies();
  Room room;
  const lw::fxCtx& ctx = room.ctx;
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  double t = 0;
  long allocs = 0;
  for (auto _ : state) {
    gAllocs = 0;
    gCounting = true;
    for (int y = 0; y < H; ++y) {
      const double v = (y + 0.5) / H;
      for (int x = 0; x < W; ++x) {
        const double u = (x + 0.5) / W;
        lw::fxRoomPlacement p = lw::fxAutoPlaceRoomUVForEffect("m-fire", u, v, ctx);
        lw::rgb c{float(p.U), float(p.V), 0.5f};
        if (p.Apply) {
          c = lw::fxEnhanceAllEffectsWithRoomDepthCtx(p.InObject, p.HasDepth, c, p.U, p.V, t, p.Depth, p.NX, p.NY,
                                                      p.NZ, p.EdgeDist, ctx);
        }
        frame[std::size_t(y) * W + x] = c;
      }
    }
    gCounting = false;
    allocs += gAllocs.load();
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  finish(state, allocs);
}

// The renderer's whole per-pixel call for a modern effect on the same room: plan once, then route.
void BM_RoutedModernOnRoom(benchmark::State& state, const char* id) {
  registerFamilies();
  Room room;
  lw::fxCtx ctx = room.ctx;
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  const lw::fxFamilies& fam = lw::fxFamilyRegistry();
  double t = 1;
  long allocs = 0;
  for (auto _ : state) {
    lw::fxResolved r = lw::fxResolve(id, true, fam);
    const lw::fxRoutedPlan plan = lw::fxPlanRouted(r.id, r.route, fam, true);
    lw::modernSurfacePrep prep;
    lw::modernPrepareSurface(r.id, t, 1, double(W) / H, {}, ctx, prep);
    gAllocs = 0;
    gCounting = true;
    for (int y = 0; y < H; ++y) {
      const double v = (y + 0.5) / H;
      for (int x = 0; x < W; ++x) {
        frame[std::size_t(y) * W + x] = lw::fxPixelRoutedPlanned(plan, {}, (x + 0.5) / W, v, t, {1, 0.5f, 0.2f},
                                                                 {0.1f, 0.1f, 0.3f}, 1, 1, 1, double(W) / H, ctx);
      }
    }
    gCounting = false;
    allocs += gAllocs.load();
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  finish(state, allocs);
}

BENCHMARK(BM_PlaceAndEnhance)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoutedModernOnRoom, fire, "m-fire")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoutedModernOnRoom, pumpkins, "m-pumpkins")->Unit(benchmark::kMillisecond);

}  // namespace
