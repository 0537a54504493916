// The physics engine on the renderer's shared grid (320 x 180 cells, a 640 x 360 field): building the
// collision grid with its distance field from a small room, and one engine step plus render of a
// particle simulation that also paints a full-field haze through the row bands.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "effects/physics/phys_engine.h"
#include "effects/physics/phys_grid.h"

namespace lw {
namespace {

physOutline rect(const char* id, double x0, double y0, double x1, double y1, std::uint8_t roles = 0) {
  physOutline o;
  o.id = id;
  o.poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  o.roles = roles;
  return o;
}

std::vector<physOutline> room() {
  return {rect("shelf", 0.1, 0.5, 0.4, 0.9), rect("vase", 0.2, 0.6, 0.3, 0.7),
          rect("bowl", 0.6, 0.7, 0.8, 0.9, kRoleContainer), rect("frame", 0.5, 0.1, 0.7, 0.35),
          rect("lamp", 0.85, 0.3, 0.9, 0.9)};
}

const std::vector<Point> kLit = {{0, 0.05}, {1, 0.25}, {1, 1}, {0, 1}};

std::shared_ptr<const physGrid> roomGrid(bool boxes) {
  const std::vector<physOutline> outlines = room();
  return std::make_shared<const physGrid>(
      physBuildGrid(outlines, 320, boxes, {}, 16.0 / 9.0, 0, 0, 1, 1, "", kLit));
}

void BM_GridWithDistanceField(benchmark::State& state) {
  const std::vector<physOutline> outlines = room();
  for (auto _ : state) {
    physGrid g = physBuildGrid(outlines, 320, state.range(0) != 0, {}, 16.0 / 9.0, 0, 0, 1, 1, "", kLit);
    benchmark::DoNotOptimize(g.sdf.data());
  }
}
BENCHMARK(BM_GridWithDistanceField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class Particles : public physSim {
 public:
  void reset(physEngine& e) override {
    for (int i = 0; i < 2000; ++i) ps_.push_back({e.rnd.rng(2, e.g->w - 2), e.rnd.rng(2, e.g->h - 2), 0, 0});
  }
  void step(physEngine& e, double dt) override {
    for (P& p : ps_) {
      p.vy += 30 * dt;
      p.vx += e.rnd.rng(-2, 2) * dt;
      const physDist d = e.g->dist(p.x, p.y);
      if (d.d < 1) p.vx += d.gx * dt * 10, p.vy += d.gy * dt * 10;
      const double nx = p.x + p.vx * dt, ny = p.y + p.vy * dt;
      if (e.g->solidF(nx, ny)) {
        p.vy *= -0.5;
        p.vx *= -0.5;
      } else {
        p.x = nx, p.y = ny;
      }
    }
  }
  void shade(physEngine& e) override {
    e.rowsParallel([&](int first, int end) {
      for (int y = first; y < end; ++y) {
        for (int x = 0; x < e.fw; ++x) {
          const physDist d = e.g->dist(x * 0.5 + 0.25, y * 0.5 + 0.25);
          e.add(x, y, 0.1f, 0.2f, 0.4f, static_cast<float>(0.3 * std::exp(-d.d * 0.2)));
        }
      }
    });
    for (const P& p : ps_) e.disc(p.x, p.y, 0.7, 1, 0.6f, 0.2f, 0.9f, false);
  }

 private:
  struct P {
    double x, y, vx, vy;
  };
  std::vector<P> ps_;
};

void BM_EngineStepAndRender(benchmark::State& state) {
  physKind kind{"phys:bench", "Bench", "", 0, false, [] { return std::make_unique<Particles>(); }};
  auto e = newPhysEngine(kind, roomGrid(false), physCfg{});
  physLock lk = e->lock();
  for (auto _ : state) {
    e->stepN(lk, 1);
    e->render(lk);
    benchmark::DoNotOptimize(e->field.data());
  }
}
BENCHMARK(BM_EngineStepAndRender)->Unit(benchmark::kMicrosecond);

void BM_SampleFullFrame(benchmark::State& state) {
  physKind kind{"phys:bench", "Bench", "", 0, false, [] { return std::make_unique<Particles>(); }};
  auto e = newPhysEngine(kind, roomGrid(false), physCfg{});
  {
    physLock lk = e->lock();
    e->render(lk);
  }
  for (auto _ : state) {
    float sum = 0;
    for (int y = 0; y < 360; ++y) {
      for (int x = 0; x < 640; ++x) sum += e->sample((x + 0.5) / 640, (y + 0.5) / 360).a;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SampleFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lw
