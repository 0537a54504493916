// Accuracy of the calibration pipelines at full size on every named simulated rig (1280 x 720 camera,
// 1920 x 1080 projector): rms_px of the measured projector positions against the truth, excess_px of the
// projector-to-camera table over the one the truth gives, and worst_px. One run per rig.
#include <benchmark/benchmark.h>

#include "calibration/vc/vc_sim_named.h"
#include "calibration/vc/vc_sim_rig.h"
#include "testing/vc_stage_run.h"

namespace {

using namespace lw;

// Measuring stages 1 to 3 (camera coach, geometry capture, decoding and tables) with noise, dropped frames,
// exposure drift and lamp warm-up.
void BM_VesperStages(benchmark::State& st) {
  const auto named = static_cast<vcNamedRig>(st.range(0));
  vcSimConfig cfg = vcNamedRigConfig(named, true);
  cfg.Faults.DropProb = 0.05;
  cfg.Faults.AEDrift = true;
  cfg.Faults.LampWarmup = true;
  for (auto _ : st) {
    vcSimRig rig(cfg);
    const testing::StagesRun r = testing::runStages(rig, {}, {});
    if (r.Err) {
      st.SkipWithError(r.Err->message().c_str());
      return;
    }
    const testing::Accuracy a = testing::cam2projAccuracy(rig, *r.LUTs);
    double worst = 0;
    st.counters["rms_px"] = a.rms;
    st.counters["worst_px"] = a.worst;
    st.counters["excess_px"] = testing::proj2camExcess(rig, *r.LUTs, &worst);
    st.counters["median_px"] = a.median;
  }
  st.SetLabel(std::string(vcNamedRigName(named)));
}
BENCHMARK(BM_VesperStages)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
