#include "testing/vc_stage_run.h"

namespace lw::testing {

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
