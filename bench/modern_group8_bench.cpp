// The last group of modern effects through their context-aware front: one 640x360 frame per iteration on
// one thread, with the surface's route resolved once. The luminous cells run with and without the frame's
// prepared tiles, and one look also under a full room context (outlines, music, ripples, depth).
#include <benchmark/benchmark.h>

#include <vector>

#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_chain.h"
#include "effects/families/room_engines/env_state.h"

namespace {

enum class Room { None, Full };

void BM_Modern8Frame(benchmark::State& state, const char* id, bool prepared, Room room) {
  const int W = 640, H = 360;
  const double aspect = double(W) / H;
  const lw::rgb c1{}, c2{};
  std::vector<lw::fxOutline> layout(3);
  layout[0].Kind = "window", layout[0].X0 = 0.1, layout[0].V0 = 0.1, layout[0].X1 = 0.4, layout[0].V1 = 0.5;
  layout[1].Kind = "door", layout[1].X0 = 0.6, layout[1].V0 = 0.2, layout[1].X1 = 0.9, layout[1].V1 = 0.95;
  layout[2].Kind = "sofa", layout[2].X0 = 0.3, layout[2].V0 = 0.6, layout[2].X1 = 0.6, layout[2].V1 = 0.8;
  lw::EnvSim sim;
  for (std::size_t i = 0; i < sim.cur.size(); ++i) sim.cur[i] = 0.01 * double(i % 7);
  lw::EnvState env;
  env.Sim = &sim;
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  const std::uint32_t code = lw::modernRouteCode(id);
  double t = 3.3;
  for (auto _ : state) {
    auto cells = prepared ? lw::prepareModernCells(t, 1, aspect) : nullptr;
    lw::fxCtx ctx;
    ctx.ModernCells = cells.get();
    if (room == Room::Full) {
      ctx.Layout = layout;
      ctx.Env = &env;
      ctx.Audio.HasAudio = true;
      ctx.Audio.Bass = 0.5;
      ctx.DepthAt.fn = [](const void*, double u, double v, lw::fxDepthSample& s) {
        s = {0.3 + 0.4 * u * v, 0.1, -0.1, 0.99, true};
        return true;
      };
    }
    for (int y = 0; y < H; ++y) {
      const double v = (y + 0.5) / H;
      for (int x = 0; x < W; ++x) {
        frame[std::size_t(y) * W + x] =
            lw::fxModernLiveCoded(code, id, {}, (x + 0.5) / W, v, t, c1, c2, 1, 1, aspect, ctx).c;
      }
    }
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
  state.counters["time_per_pixel"] =
      benchmark::Counter(double(W) * H, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#define LW_M8(name, id) BENCHMARK_CAPTURE(BM_Modern8Frame, name, id, false, Room::None)->Unit(benchmark::kMillisecond)
LW_M8(volumetricfog, "m2-volumetricfog");
LW_M8(caustics, "m2-caustics");
LW_M8(fluidmetal, "m2-fluidmetal");
LW_M8(aurora, "m2-aurora");
LW_M8(deepspace, "m2-deepspace");
LW_M8(lavafloor, "m2-lavafloor");
LW_M8(crystalline, "m2-crystalline");
LW_M8(frostedglass, "m2-frostedglass");
LW_M8(solarsurface, "m2-solarsurface");
#undef LW_M8
BENCHMARK_CAPTURE(BM_Modern8Frame, bioluminescence_direct, "m2-bioluminescence", false, Room::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Modern8Frame, bioluminescence_prepared, "m2-bioluminescence", true, Room::None)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Modern8Frame, caustics_room, "m2-caustics", false, Room::Full)->Unit(benchmark::kMillisecond);

}  // namespace
