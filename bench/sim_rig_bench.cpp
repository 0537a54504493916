// Simulated rig: building the caches, showing a frame (render of the projector light into camera space)
// and capturing one picture, at the small configuration the pipeline uses and at the default one.
#include <benchmark/benchmark.h>

#include <memory>

#include "calibration/vc/vc_sim_rig.h"

namespace {

using namespace lw;

vcSimConfig configFor(std::int64_t large) { return large ? vcDefaultSimConfig() : vcSmallSimConfig(); }

vcSimRig& rigFor(std::int64_t large) {
  static std::unique_ptr<vcSimRig> rigs[2];
  if (!rigs[large]) rigs[large] = vcNewSimRig(configFor(large));
  return *rigs[large];
}

vcFrame stripes(const vcSimRig& rig) {
  const vcSimConfig c = rig.Config();
  vcFrame f = vcNewFrame(c.ProjW, c.ProjH);
  for (std::int64_t y = 0; y < c.ProjH; ++y) {
    for (std::int64_t x = 0; x < c.ProjW; ++x) {
      const std::uint8_t v = (x / 16) % 2 ? 255 : 0;
      f.Set(x, y, v, v, v);
    }
  }
  return f;
}

void BM_SimRigBuild(benchmark::State& st) {
  const vcSimConfig cfg = configFor(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(vcNewSimRig(cfg));
}
BENCHMARK(BM_SimRigBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimRigShow(benchmark::State& st) {
  vcSimRig& rig = rigFor(st.range(0));
  const vcFrame f = stripes(rig);
  for (auto _ : st) benchmark::DoNotOptimize(rig.Show(f));
}
BENCHMARK(BM_SimRigShow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SimRigCapture(benchmark::State& st) {
  vcSimRig& rig = rigFor(st.range(0));
  (void)rig.Show(stripes(rig));
  for (auto _ : st) benchmark::DoNotOptimize(rig.Capture({.N = 1}));
}
BENCHMARK(BM_SimRigCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
