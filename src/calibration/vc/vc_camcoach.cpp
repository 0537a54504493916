// The camera coach stage: the order of its steps and the decisions between them.
#include "calibration/vc/vc_camcoach.h"

#include <cmath>

#include "base/format.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

vcCoachOpts withDefaults(vcCoachOpts o) {
  if (o.Toggles <= 0) o.Toggles = 5;
  if (!(o.StabilitySecs > 0)) o.StabilitySecs = 3.0;
  if (o.NoiseFrames <= 0) o.NoiseFrames = 16;
  if (o.CRFExposures <= 0) o.CRFExposures = 7;
  return o;
}

// White balance's middle value, snapped to its step from the minimum.
std::int64_t wbMiddle(const vcCtlInfo& c) {
  std::int64_t m = (c.Min + c.Max) / 2;
  if (c.Step >= 2) m = c.Min + c.Step * ((m - c.Min) / c.Step);
  return m;
}

// Fixes white balance, backlight, sharpness, gain, gamma and mains frequency, logging each.
void fixSettings(vcRig& rig, const vcCamCaps& caps, vcCoachResult& res) {
  const auto& C = caps.Ctl;
  const struct {
    vcCtl c;
    std::int64_t v;
    const char* note;
  } fixed[] = {
      {vcCtlWhiteBalance, wbMiddle(C[vcCtlWhiteBalance]), "fixed mid value"},
      {vcCtlBacklight, 0, ""},
      {vcCtlSharpness, C[vcCtlSharpness].Min, "minimum"},
      {vcCtlGain, C[vcCtlGain].Min, "minimum"},
      {vcCtlGamma, C[vcCtlGamma].Default, "default"},
      {vcCtlPowerLine, 2, "60 Hz"},
  };
  for (const auto& f : fixed) {
    if (C[uz(f.c)].Offered) {
      res.Controls.push_back(vcLockControl(rig, f.c, f.v, f.note));
    } else {
      res.Controls.push_back(vcCtlLog{std::string(vcCtlString(f.c)), f.v, 0, false, "not offered", ""});
    }
  }
}

// Step 8: the long and short exposures, the exposure check and, when the camera will not hold a manual
// exposure, frozen-auto mode. Appends the exposure line.
Status exposureStep(vcRig& rig, vcCoach& co, vcCoachResult& res, vcCtlLog line, bool& locked, double& lo,
                    double& hi) {
  const vcCamCaps caps = rig.Cam();
  lo = vcExposureLog2(caps.Ctl[vcCtlExposure].Min);
  hi = vcExposureLog2(caps.Ctl[vcCtlExposure].Max);
  if (locked) {
    auto e = co.exposureSearch(lo, hi);
    if (!e) return fail(e.error());
    res.ExpLong = *e;
  } else {
    auto f = co.grab(1, co.settle);
    if (!f) return fail(f.error());
    res.ExpLong = f->back().ExposureLog2;
  }
  res.ExpShort = res.ExpLong - 2;
  if (locked && lo > res.ExpShort) res.ExpShort = lo;
  if (locked) {
    double a = res.ExpLong, b = res.ExpLong - 2;
    if (lo > b) {
      a = lo + 2;
      b = lo;
    }
    auto ratio = co.exposureCheck(a, b);
    if (!ratio) return fail(ratio.error());
    res.ExposureRatio = *ratio;
    const double want = std::exp2(a - b);
    if (*ratio < 1 + 0.4 * (want - 1)) {
      line.Status = "ignored";
      line.Note = format("accepted but not applied: %.0f-stop change gave %.2fx light (want %.1fx)", a - b, *ratio,
                         want);
      locked = false;
      // The search ran against a control the camera ignores: what is in force is the camera's own exposure,
      // which the frames report, and later pictures are expressed at that one.
      auto f = co.grab(1, co.settle);
      if (!f) return fail(f.error());
      res.ExpLong = f->back().ExposureLog2;
      res.ExpShort = res.ExpLong - 2;
    }
  }
  if (!locked) {
    res.FrozenAuto = true;
    res.GradeCap = vcGradeGood;
    co.note(format("exposure cannot be locked (%s): frozen-auto mode, white/black references beside the "
                   "patterns, 3x frames, geometry graded at most Good",
                   line.Status));
  }
  line.Want = vcExposureCtl(res.ExpLong);
  if (line.Status == "locked") {
    line.Note = format("E_long (white p99.5 <= 235), check ratio %.2f for 2 stops", res.ExposureRatio);
    (void)rig.SetControl(vcCtlExposure, vcExposureCtl(res.ExpLong), true);
    line.Read = rig.Cam().Ctl[vcCtlExposure].Value;
  }
  res.Controls.push_back(std::move(line));
  return {};
}

Status focusStep(vcRig& rig, vcCoach& co, vcCoachResult& res, bool skip) {
  const vcCtlInfo focus = rig.Cam().Ctl[vcCtlFocus];
  if (skip) {
    res.Controls.push_back(vcCtlLog{"focus", 0, 0, false, "auto kept", "focus sweep skipped"});
  } else if (focus.Offered && focus.ManualCapable) {
    return co.focusSweep(focus);
  } else if (focus.Offered) {
    res.Controls.push_back(vcCtlLog{"focus", 0, 0, false, "refused", ""});
    co.note("camera refuses manual focus: capturing anyway (may be softer)");
  } else {
    res.Controls.push_back(vcCtlLog{"focus", 0, 0, false, "not offered", ""});
    co.note("focus control not offered: capturing anyway");
  }
  return {};
}

}  // namespace

Status vcRunCameraCoach(vcRig& rig, const vcCoachOpts& options, vcCoachResult& res) {
  const vcCoachOpts opts = withDefaults(options);
  res = vcCoachResult{};
  res.Gain = 1;
  res.GradeCap = vcGradePrecise;
  vcCoach co(rig, res);
  co.settle = 3;

  const vcCamCaps caps = rig.Cam();
  res.modes = caps.Modes;
  vcModePick pick = vcPickModes(caps.Modes);
  res.MeasMode = pick.Meas;
  res.LiveMode = pick.Live;
  res.ModeLog = std::move(pick.Log);
  res.Restore = vcSnapshotControls(rig);
  fixSettings(rig, caps, res);

  vcCtlLog expLine =
      vcLockControl(rig, vcCtlExposure, caps.Ctl[vcCtlExposure].Default, "initial manual value");
  if (!caps.Ctl[vcCtlExposure].Offered) expLine.Status = "not offered";
  bool locked = expLine.Status == "locked";

  const vcCtlInfo gain = rig.Cam().Ctl[vcCtlGain];
  if (gain.Offered && !gain.Auto) res.Gain = vcGainLinear(gain.Value);

  if (auto st = co.latency(opts.Toggles); !st) return st;
  double lo = 0, hi = 0;
  if (auto st = exposureStep(rig, co, res, std::move(expLine), locked, lo, hi); !st) return st;
  if (auto st = co.litMask(); !st) return st;
  if (auto st = focusStep(rig, co, res, opts.SkipFocus); !st) return st;
  if (auto st = co.stability(opts.StabilitySecs); !st) return st;

  if (locked) {
    auto curve = co.crf(opts.CRFExposures, lo, hi);
    if (curve) {
      res.CRF = std::move(*curve);
    } else {
      if (vcIsStopError(curve.error())) return fail(curve.error());
      co.note(format("CRF solve failed (%v): assuming sRGB", curve.error()));
      res.CRF = vcCRFAssumeSRGB();
    }
    (void)rig.SetControl(vcCtlExposure, vcExposureCtl(res.ExpLong), true);
  } else {
    res.CRF = vcCRFAssumeSRGB();
    co.note("camera response assumed sRGB (exposure not settable)");
  }
  if (auto st = co.noiseModel(opts.NoiseFrames); !st) return st;
  auto fpp = co.framesPerPattern();
  if (!fpp) return fail(fpp.error());
  res.FramesPerPat = *fpp;
  res.SimSeconds = co.tNow - co.t0;
  return {};
}

}  // namespace lw
