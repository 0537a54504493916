// Every modern and "m2-" effect painted at 1920x1080 on the shared row pool through the library's front on a
// planned route, with the surface prepared once per frame as the renderer prepares it: one benchmark per
// effect in milliseconds per frame. At the end the run prints how many effects fit a 60 fps frame (16.7 ms)
// and a 120 fps frame (8 ms), and lists the ones that do not fit 16.7 ms, slowest first. Effects with a span
// kernel are painted a row at a time through it, as the renderer does. Effects with per-frame invariants
// hoisted or a span kernel also run in their per-pixel form, for comparison under the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/row_dispatch.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_prepare.h"
#include "effects/core/fx_room.h"

namespace {

constexpr int W = 1920, H = 1080;
constexpr double kAspect = double(W) / H;
const lw::rgb kC1{0.9f, 0.6f, 0.3f}, kC2{0.1f, 0.2f, 0.5f};

const char* const kIds[] = {
#define LW_X(name, id, dest) id,
    LW_MODERN_IDS(LW_X) LW_MODERN_M8_IDS(LW_X)
#undef LW_X
};

// Whether the library paints the effect with a span kernel.
bool hasSpanKernel(const char* id) {
  return lw::fxModernSpanCoded(lw::modernRouteCode(id), lw::SpanIn{}, lw::fxCtx{}, nullptr);
}

// hoisted true: as the renderer paints, with the frame's hoisted invariants and a row at a time through the
// effect's span kernel where it has one; false: the per-pixel reference form, invariants withheld.
void BM_Modern1080(benchmark::State& state, const char* id, bool hoisted) {
  static const bool registered = [] {
    lw::fxRegisterRoomPasses(lw::fxFamilyRegistry());
    lw::modernRegister();
    return true;
  }();
  (void)registered;
  const lw::fxClock now = lw::fxClock(std::chrono::seconds(1'797'476'400));
  std::vector<lw::rgb> frame(std::size_t(W) * H);
  std::vector<double> us(W);
  for (int x = 0; x < W; ++x) us[std::size_t(x)] = (x + 0.5) / W;
  const std::uint32_t code = lw::modernRouteCode(id);
  const bool spans = hoisted && hasSpanKernel(id);
  double t = 3.3;
  for (auto _ : state) {
    const lw::modernRoute route = lw::modernRouteOf(id);
    lw::fxCtx ctx;
    lw::modernSurfacePrep prep;
    lw::modernPrepareSurface(id, t, 1, kAspect, now, ctx, prep);
    if (!hoisted) ctx.ModernHoist = nullptr;
    lw::cpuComputeRows(H, std::int64_t(W) * H, [&](int y) {
      const double v = (y + 0.5) / H;
      lw::rgb* out = frame.data() + std::size_t(y) * W;
      if (spans) {
        thread_local std::vector<double> vs;
        vs.assign(W, v);
        lw::SpanIn in;
        in.u = us.data(), in.v = vs.data(), in.n = W;
        in.t = t, in.aspect = kAspect, in.c1 = kC1, in.c2 = kC2, in.now = now;
        lw::fxModernSpanCoded(code, in, ctx, out);
        return;
      }
      for (int x = 0; x < W; ++x) {
        out[x] = lw::fxModernLivePlanned(route, {id, (x + 0.5) / W, v, t, kC1, kC2, 1, 1, kAspect, now}, ctx).c;
      }
    });
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 60;
  }
}

// Collects each effect's median (or only) real time and prints the budget counts after the normal report.
class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_name.function_name.starts_with("BM_Modern1080PerPixel/")) continue;
      const bool agg = r.run_type == Run::RT_Aggregate;
      if (agg && r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name;
      const double ms = r.GetAdjustedRealTime();  // in the benchmark's unit, milliseconds here
      auto it = std::find_if(times_.begin(), times_.end(), [&](const auto& e) { return e.first == name; });
      if (it == times_.end()) times_.emplace_back(name, ms);
      else if (agg) it->second = ms;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (times_.empty()) return;
    int fit60 = 0, fit120 = 0;
    for (const auto& [name, ms] : times_) fit60 += ms <= 16.7, fit120 += ms <= 8.0;
    std::printf("\n1920x1080: %d of %zu effects at <= 16.7 ms, %d at <= 8 ms\n", fit60, times_.size(), fit120);
    std::vector<std::pair<std::string, double>> over;
    for (const auto& e : times_)
      if (e.second > 16.7) over.push_back(e);
    std::sort(over.begin(), over.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [name, ms] : over) std::printf("  over 16.7 ms: %-40s %9.2f ms\n", name.c_str(), ms);
  }

 private:
  std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // Process CPU time as well as wall time: on a busy machine the pool's wall time swings with the load, while
  // the CPU time a frame costs stays put. An effect with a hoisted form also runs in its per-pixel form.
  for (const char* id : kIds) {
    benchmark::RegisterBenchmark((std::string("BM_Modern1080/") + id).c_str(), BM_Modern1080, id, true)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    if (!lw::modernHoists(lw::modernFxOf(id)) && !hasSpanKernel(id)) continue;
    benchmark::RegisterBenchmark((std::string("BM_Modern1080PerPixel/") + id).c_str(), BM_Modern1080, id, false)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  BudgetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
