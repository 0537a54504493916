// The stored forms of the measuring stages' records: the response curve, the camera coach result with its
// control log, drift watch and recovery block, and the capture and decode statistics. Keys and their order
// are those the run folder files use.
#pragma once

#include "base/json_record.h"
#include "calibration/vc/vc_camcoach.h"
#include "calibration/vc/vc_crf.h"
#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_hdr.h"
#include "calibration/vc/vc_records_json.h"

namespace lw {

// Not a number (an exposure the camera never reported) is stored as null and read back as not a number.
json::Value jsonEncode(const vcF64Null& v);
Status jsonDecode(const json::Value& v, vcF64Null& out);

template <class IO>
void jsonFields(IO& io, vcCRF& c) {
  io("lut", c.Lin);
  io("method", c.Method);
  io("assumed", c.Assumed);
  io("lambda", c.Lambda, json::omitEmpty);
  io("samples", c.Samples, json::omitEmpty);
}

template <class IO>
void jsonFields(IO& io, vcCtlLog& l) {
  io("ctl", l.Ctl);
  io("want", l.Want);
  io("read", l.Read);
  io("auto", l.Auto);
  io("status", l.Status);
  io("note", l.Note, json::omitEmpty);
}

template <class IO>
void jsonFields(IO& io, vcRestoreBlock& b) {
  io("raw", b.Raw, json::omitEmpty);
  io("identity", b.Identity, json::omitEmpty);
  io("mode", b.Mode);
  io("ctl", b.Ctl);
}

template <class IO>
void jsonFields(IO& io, vcStability& s) {
  io("lit_range", s.LitRange);
  io("unlit_range", s.UnlitRange);
  io("exp_range", s.ExpRange);
  io("unlit_slope", s.UnlitSlope);
  io("seconds", s.Seconds);
  io("cam_drift", s.CamDrift);
  io("lamp_drift", s.LampDrift);
}

template <class IO>
void jsonFields(IO& io, vcCoachResult& r) {
  io("meas_mode", r.MeasMode);
  io("live_mode", r.LiveMode);
  io("mode_log", r.ModeLog);
  io("restore", r.Restore);
  io("controls", r.Controls);
  io("latency_frames", r.LatencyFrames);
  io("settle_frames", r.SettleFrames);
  io("exp_long_log2", r.ExpLong);
  io("exp_short_log2", r.ExpShort);
  io("gain", r.Gain);
  io("exposure_check_ratio", r.ExposureRatio);
  io("frozen_auto", r.FrozenAuto);
  io("focus_locked", r.FocusLocked);
  io("focus_value", r.FocusValue);
  io("focus_curve", r.FocusCurve, json::omitEmpty);
  io("stability", r.Stability);
  io("crf", r.CRF);
  io("noise", r.Noise);
  io("frames_per_pattern", r.FramesPerPat);
  io("lit_fraction", r.LitFraction);
  io("notes", r.Notes, json::omitEmpty);
  io("camera_seconds", r.SimSeconds);
  io("grade_cap", r.GradeCap);
}

template <class IO>
void jsonFields(IO& io, vcCaptureStats& s) {
  io("patterns", s.Patterns);
  io("shows", s.Shows);
  io("frames", s.Frames);
  io("short_exposures", s.ShortExposures);
  io("stack_retries", s.StackRetries);
  io("pair_retries", s.PairRetries);
  io("phase_retries", s.PhaseRetries);
  io("unresolved_transients", s.Unresolved);
  io("drift_refs", s.DriftRefs);
  io("max_gain_corr", s.MaxGainCorr);
  io("max_lamp_corr", s.MaxLampCorr);
  io("camera_seconds", s.CamSeconds);
  io("wall_seconds", s.WallSeconds);
  io("decode_seconds", s.DecodeSeconds);
  io("merge_seconds", s.MergeSeconds);
  io("frames_per_pattern", s.FramesPerPat);
  io("ref_every", s.RefEvery);
}

template <class IO>
void jsonFields(IO& io, vcDecodeStats& s) {
  io("pixels", s.Pixels);
  io("lit", s.Lit);
  io("valid", s.Valid);
  io("valid_of_lit", s.ValidOfLit);
  io("disagree", s.Disagree);
  io("xor_flips", s.XorFlips);
  io("incons", s.Incons);
  io("low_mod", s.LowMod);
  io("dg_frames", s.DGFrames);
  io("median_sigma_px", s.MedianSigma);
}

}  // namespace lw
