#include "testing/vc_stage_run.h"

#include <algorithm>
#include <cmath>

namespace lw::testing {

namespace {
std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }
}  // namespace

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

Accuracy cam2projAccuracy(const vcSimRig& rig, const vcLUTs& l, std::int64_t maxRow) {
  const vcSimTruth& t = rig.Truth();
  const std::vector<bool> m = interiorMask(t);
  const std::int64_t rows = maxRow < 0 ? t.H : maxRow;
  std::vector<double> err;
  for (std::int64_t k = 0; k < rows * t.W; ++k) {
    const float* c = &l.Cam2Proj->Data[uz(3 * k)];
    if (!m[uz(k)] || !(c[2] > 0)) continue;
    err.push_back(std::hypot(c[0] - t.U[uz(k)], c[1] - t.V[uz(k)]));
  }
  return summarize(err);
}

// The tables that a perfect decode (the simulator's truth) gives.
vcLUTs truthLUTs(const vcSimRig& rig) {
  const vcSimTruth& t = rig.Truth();
  vcDecodeResult d;
  d.W = t.W;
  d.H = t.H;
  const std::size_t n = uz(t.W * t.H);
  d.U = t.U;
  d.V = t.V;
  d.Conf.assign(n, 0.0f);
  d.Flags.assign(n, 0);
  d.Albedo.assign(3 * n, 0.0f);
  for (std::size_t k = 0; k < n; ++k) {
    if (!t.Lit[k]) continue;
    d.Conf[k] = 1;
    d.Flags[k] = vcFlagLit | vcFlagValid;
  }
  const vcSimConfig c = rig.Config();
  return vcBuildLUTs(d, c.ProjW, c.ProjH, 0, 0, 0);
}

// How much worse our projector-to-camera table is than the one built from the truth: RMS camera-pixel error
// of each at the projector pixels both cover, away from depth edges, against the true camera position.
double proj2camExcess(const vcSimRig& rig, const vcLUTs& ours, double* worst) {
  const vcLUTs ideal = truthLUTs(rig);
  const vcSimTruth& t = rig.Truth();
  const std::vector<bool> interior = interiorMask(t);
  const vcSimLens P = rig.ProjLens(), C = rig.CamLens();
  const vcSimConfig c = rig.Config();
  std::vector<double> a, b;
  for (std::int64_t l = 0; l < c.ProjH; l += 2) {
    for (std::int64_t k = 0; k < c.ProjW; k += 2) {
      const std::size_t j = uz(l * c.ProjW + k);
      const float* p = &ours.Proj2Cam->Data[4 * j];
      const float* q = &ideal.Proj2Cam->Data[4 * j];
      if (!(p[2] > 0) || !(q[2] > 0)) continue;
      const vcSimRay r = P.Ray(static_cast<double>(k), static_cast<double>(l));
      const auto [hit, ok] = rig.Scene().Cast(r.O, r.D);
      if (!ok) continue;
      const vcSimProjection cp = C.Project(hit.P);
      const std::int64_t cx = std::llround(cp.U), cy = std::llround(cp.V);
      if (!cp.Ok || cx < 0 || cy < 0 || cx >= t.W || cy >= t.H || !interior[uz(cy * t.W + cx)]) continue;
      a.push_back(std::hypot(p[0] - cp.U, p[1] - cp.V));
      b.push_back(std::hypot(q[0] - cp.U, q[1] - cp.V));
    }
  }
  const Accuracy A = summarize(a), B = summarize(b);
  if (worst) *worst = A.worst;
  return A.rms - B.rms;
}


Status FakeRunWrapper::refusal() const {
  if (cancelled_) return fail(vcErrRunStopped);
  return {};
}

Result<std::vector<vcImage>> FakeRunWrapper::Capture(const vcCapReq& req) {
  if (cancelAt_ >= 0 && captures_ >= cancelAt_) cancelled_ = true;
  if (auto st = refusal(); !st) return fail(st.error());
  ++captures_;
  return inner_.Capture(req);
}

Status FakeRunWrapper::SetControl(vcCtl c, std::int64_t value, bool manual) {
  if (auto st = refusal(); !st) return st;
  return inner_.SetControl(c, value, manual);
}

Status FakeRunWrapper::Show(const vcFrame& f) {
  if (auto st = refusal(); !st) return st;
  ++shows_;
  if (onShow) onShow(f);
  return inner_.Show(f);
}

vcCoachOpts quickCoachOpts() {
  vcCoachOpts o;
  o.SkipFocus = true;
  o.Toggles = 2;
  o.NoiseFrames = 4;
  o.CRFExposures = 3;
  return o;
}

double simSensorForCode(double z) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 80; ++i) {
    const double mid = (lo + hi) / 2;
    (vcSimTrueCRF(mid) * 255 < z ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

StagesRun runStages(vcRig& rig, const vcCoachOpts& coachOpts, const vcCaptureOpts& captureOpts) {
  StagesRun r;
  if (auto st = vcRunCameraCoach(rig, coachOpts, r.Coach); !st) {
    r.Err = st.error();
    r.Stage = 1;
    return r;
  }
  auto dec = vcRunGeometryCapture(rig, &r.Coach, captureOpts, r.Capture);
  if (!dec) {
    r.Err = dec.error();
    r.Stage = 2;
    return r;
  }
  r.Decoder = std::move(*dec);
  auto res = r.Decoder->Finish({true, true});
  if (!res) {
    r.Err = res.error();
    r.Stage = 3;
    return r;
  }
  r.Decode = std::move(*res);
  const vcProjSize ps = rig.ProjSize();
  r.LUTs = vcBuildLUTs(*r.Decode, ps.W, ps.H, 0, 0, 0);
  return r;
}

}  // namespace lw::testing
