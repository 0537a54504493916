// Simulated effects on the projector at 1920x1080: three surfaces sharing one whole-wall airflow (a
// 320-cell simulation) painted by the scene pass on the row pool, which includes the hub's per-surface
// lookup, the one advance and render per frame and the sampled spans; and the sampling alone in
// nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/row_dispatch.h"
#include "bench_media.h"
#include "effects/physics/phys_air_growth.h"
#include "effects/physics/phys_kinds.h"
#include "render/frame.h"
#include "render/phys_hub.h"
#include "render/plan.h"
#include "render/renderer.h"

namespace {

using namespace lw;

Surface box(const std::string& id, double x0, double y0, double x1, double y1) {
  Surface s;
  s.id = s.name = id;
  s.cls = "cabinet";
  s.poly = std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return s;
}

struct SharedAirflow {
  std::shared_ptr<Renderer> r;
  Scene sc;
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'800'000'000)};

  explicit SharedAirflow(RowDispatcher& pool) {
    static const bool registered = [] {
      physRegisterBuiltins();
      physRegisterAirAndGrowth(physReg());
      return true;
    }();
    (void)registered;
    auto proj = bench::project1080p();
    proj->surfaces = std::vector<Surface>{box("left", 0.02, 0.05, 0.32, 0.95), box("middle", 0.35, 0.05, 0.65, 0.95),
                                          box("right", 0.68, 0.05, 0.98, 0.95)};
    Assign a;
    a.type = "fx";
    a.id = "phys:airflow";
    a.phys = Phys{.shared = true, .amount = 2};
    sc.id = "bench";
    sc.duration = 60;
    sc.assign = std::map<std::string, Assign>{{"left", a}, {"middle", a}, {"right", a}};
    r = newRenderer(proj, "");
    r->rowPool = &pool;
    r->workerLimit = pool.processors();
    Frame f = newFrame(1920, 1080);
    for (int i = 0; i < 120; ++i) frame(f);  // a settled haze
  }
  void frame(Frame& f) {
    now += std::chrono::microseconds(16667);
    r->RenderScene(sc, f, now, 2, 1);
  }
};

void BM_PhysSharedThreeSurfaces1080p(benchmark::State& st) {
  RowDispatcher pool(static_cast<int>(st.range(0)));
  SharedAirflow s(pool);
  Frame f = newFrame(1920, 1080);
  for (auto _ : st) {
    s.frame(f);
    benchmark::DoNotOptimize(f.Pix.data());
  }
}
BENCHMARK(BM_PhysSharedThreeSurfaces1080p)->Arg(15)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhysSampleSpanPerPixel(benchmark::State& st) {
  RowDispatcher pool(1);
  SharedAirflow s(pool);
  const PlanList plans = s.r->plansFor(1920, 1080);
  const plan& p = plans->front();
  const auto view = physFieldFor(*s.r, s.sc, p, *plans, s.now, 2, 1, 1, {1, 1, 1}, {}, s.sc.assign->at(p.s->id));
  if (!view) {
    st.SkipWithError("no view");
    return;
  }
  constexpr int kRun = 1920;
  std::vector<double> u(kRun), v(kRun);
  std::vector<physSample> out(kRun);
  for (int i = 0; i < kRun; ++i) u[static_cast<std::size_t>(i)] = (i + 0.5) / kRun;
  int row = 0;
  for (auto _ : st) {
    std::fill(v.begin(), v.end(), (row++ % 1080 + 0.5) / 1080);
    view->sampleSpan(u.data(), v.data(), kRun, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  st.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(kRun), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhysSampleSpanPerPixel)->UseRealTime();

}  // namespace
