#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "calibration/vc/vc_sim_named.h"
#include "calibration/vc/vc_sim_rig.h"
#include "testing/vc_stage_run.h"

namespace lw {
namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

struct Accuracy {
  double rms = 0, median = 0, worst = 0;
  std::int64_t n = 0;
};

Accuracy summarize(std::vector<double> err) {
  Accuracy a;
  a.n = static_cast<std::int64_t>(err.size());
  if (err.empty()) return a;
  double s = 0;
  for (double e : err) s += e * e;
  a.rms = std::sqrt(s / static_cast<double>(err.size()));
  std::sort(err.begin(), err.end());
  a.median = err[err.size() / 2];
  a.worst = err.back();
  return a;
}

// Pixels seeing projector light directly, at least two pixels from any change of object or depth jump.
std::vector<bool> interiorMask(const vcSimTruth& t) {
  std::vector<bool> m(uz(t.W * t.H), false);
  for (std::int64_t y = 2; y + 2 < t.H; ++y) {
    for (std::int64_t x = 2; x + 2 < t.W; ++x) {
      const std::int64_t k = y * t.W + x;
      if (!t.Lit[uz(k)] || std::isnan(t.U[uz(k)])) continue;
      bool ok = true;
      for (std::int64_t dy = -2; dy <= 2 && ok; ++dy) {
        for (std::int64_t dx = -2; dx <= 2 && ok; ++dx) {
          const std::int64_t j = k + dy * t.W + dx;
          ok = t.Lit[uz(j)] && t.Obj[uz(j)] == t.Obj[uz(k)] &&
               std::abs(t.Depth[uz(j)] - t.Depth[uz(k)]) < 0.02f * t.Depth[uz(k)];
        }
      }
      m[uz(k)] = ok;
    }
  }
  return m;
}

Accuracy cam2projAccuracy(const vcSimRig& rig, const vcLUTs& l) {
  const vcSimTruth& t = rig.Truth();
  const std::vector<bool> m = interiorMask(t);
  std::vector<double> err;
  for (std::int64_t k = 0; k < t.W * t.H; ++k) {
    const float* c = &l.Cam2Proj->Data[uz(3 * k)];
    if (!m[uz(k)] || !(c[2] > 0)) continue;
    err.push_back(std::hypot(c[0] - t.U[uz(k)], c[1] - t.V[uz(k)]));
  }
  return summarize(err);
}

TEST(VcStagesExperiment, DefaultRoomTestSize) {
  vcSimRig rig(vcNamedRigConfig(vcNamedRig::DefaultRoom, false));
  testing::FakeRunWrapper run(rig);
  const auto t0 = std::chrono::steady_clock::now();
  testing::StagesRun r = testing::runStages(run, {}, {});
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_FALSE(r.Err) << r.Err->message();
  const Accuracy a = cam2projAccuracy(rig, *r.LUTs);
  std::printf("secs %.1f settle %lld exp %.3f ratio %.3f lit %.4f truthlit %.4f focus %lld fpp %lld refEvery %lld\n", secs,
              (long long)r.Coach.SettleFrames, (double)r.Coach.ExpLong, r.Coach.ExposureRatio, r.Coach.LitFraction,
              0.0, (long long)r.Coach.FocusValue, (long long)r.Coach.FramesPerPat, (long long)r.Capture.RefEvery);
  std::printf("rms %.4f median %.4f worst %.4f n %lld covered %.4f valid %lld lit %lld\n", a.rms, a.median, a.worst,
              (long long)a.n, r.LUTs->Covered, (long long)r.Decode->Stats.Valid, (long long)r.Decode->Stats.Lit);
  for (const auto& n : r.Coach.Notes) std::printf("note: %s\n", n.c_str());
  for (const auto& c : r.Coach.Controls) std::printf("ctl %s %s want %lld read %lld %s\n", c.Ctl.c_str(), c.Status.c_str(), (long long)c.Want, (long long)c.Read, c.Note.c_str());
}

}  // namespace
}  // namespace lw
