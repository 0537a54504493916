// The camera coach, the first measuring stage: it picks the camera's modes, snapshots its controls, fixes
// white balance, backlight, sharpness, gain, gamma, mains frequency, exposure and focus, and measures the
// camera's latency, usable exposure, lit area, sharpest focus, drift, response curve and noise, ending with
// the frames each pattern needs. Beside it: its records, mode choice, single control locks and the snapshot
// and restore of a camera's controls.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "calibration/vc/vc_crf.h"
#include "calibration/vc/vc_rig.h"
#include "calibration/vc/vc_run_records.h"

namespace lw {

// A 64-bit float that is stored as null while it is not a number (an exposure the camera never reported).
struct vcF64Null {
  double v = 0;
  vcF64Null() = default;
  vcF64Null(double x) : v(x) {}  // NOLINT: used as a plain double
  operator double() const { return v; }  // NOLINT
  bool isNaN() const { return std::isnan(v); }
};

// ---- Records ----

struct vcCoachOpts {
  bool SkipFocus = false;
  std::int64_t Toggles = 0;      // 0 or less: 5
  double StabilitySecs = 0;      // 0 or less: 3
  std::int64_t NoiseFrames = 0;  // 0 or less: 16
  std::int64_t CRFExposures = 0; // 0 or less: 7
};

struct vcStability {
  double LitRange = 0;
  double UnlitRange = 0;
  double ExpRange = 0;
  double UnlitSlope = 0;
  double Seconds = 0;
  bool CamDrift = false;
  bool LampDrift = false;
};

// One line of the control log.
struct vcCtlLog {
  std::string Ctl;
  std::int64_t Want = 0;
  std::int64_t Read = 0;
  bool Auto = false;
  std::string Status;  // "locked", "refused", "not offered", "ignored", "auto kept"
  std::string Note;
};

// A camera's controls as found, to put them back later.
struct vcRestoreBlock {
  std::optional<std::array<vcRawCtl, vcCtlCount>> Raw;
  std::string Identity;
  std::int64_t Mode = 0;
  std::array<vcCtlInfo, vcCtlCount> Ctl{};
};

struct vcCoachResult {
  std::int64_t MeasMode = -1;
  std::int64_t LiveMode = -1;
  std::vector<std::string> ModeLog;
  vcRestoreBlock Restore;
  std::vector<vcCtlLog> Controls;
  std::vector<std::int64_t> LatencyFrames;
  std::int64_t SettleFrames = 0;
  vcF64Null ExpLong;
  vcF64Null ExpShort;
  double Gain = 1;
  double ExposureRatio = 0;
  bool FrozenAuto = false;
  bool FocusLocked = false;
  std::int64_t FocusValue = 0;
  std::vector<std::array<double, 2>> FocusCurve;  // focus value and sharpness, in measuring order
  vcStability Stability;
  std::optional<vcCRF> CRF;  // always set after success
  vcNoiseModel Noise;
  std::int64_t FramesPerPat = 0;
  double LitFraction = 0;
  std::vector<bool> Lit;  // not stored
  std::vector<std::string> Notes;
  double SimSeconds = 0;
  vcGrade GradeCap = vcGradePrecise;
  std::vector<vcCamMode> modes;  // not stored
};

// ---- Mode choice, control locks, snapshot and restore ----

struct vcModePick {
  std::int64_t Meas = -1;
  std::int64_t Live = -1;
  std::vector<std::string> Log;
};
vcModePick vcPickModes(const std::vector<vcCamMode>& modes);
vcCtlLog vcLockControl(vcRig& rig, vcCtl c, std::int64_t want, const std::string& note);
vcRestoreBlock vcSnapshotControls(vcRig& rig);
// The errors of the controls that could not be put back; empty when everything recorded is back.
std::vector<Error> vcRestoreControls(vcRig& rig, const vcRestoreBlock& block);

// ---- Image statistics ----

Status vcShowFlat(vcRig& rig, std::uint8_t level);
// Mean luma over the masked pixels (all without a mask); 0 when none.
double vcLumaMean(const vcImage& im, const std::vector<bool>* mask);
std::int64_t vcPctMaxChan(const vcImage& im, double pct);
Result<vcImage> vcAvgImages(const std::vector<vcImage>& images);
double vcLaplacianVar(const vcImage& im, const std::vector<bool>* mask);
// A pixel value as a 64-bit float; channel 3 is the grey value.
double vcNoiseVal(const vcImage& im, std::int64_t i, int channel);
std::pair<double, double> vcFitPhotonTransfer(const std::vector<double>& means, const std::vector<double>& vars);
double vcSnap120(double e, double floor);
// An error naming a picture whose size differs from the one the measurement started with.
Error vcSizeMismatch(std::int64_t w, std::int64_t h, std::int64_t wantW, std::int64_t wantH);

// ---- The working record ----

class vcCoach {
 public:
  vcCoach(vcRig& rig, vcCoachResult& res) : rig_(rig), res_(res) {}

  Result<std::vector<vcImage>> grab(std::int64_t n, std::int64_t discard);
  Result<std::vector<vcImage>> grabAt(std::int64_t n, std::int64_t discard, double e, double gain);
  void note(std::string text) { res_.Notes.push_back(std::move(text)); }

  Status latency(std::int64_t toggles);
  Result<double> exposureSearch(double lo, double hi);
  Result<double> exposureCheck(double eLong, double eShort);
  Status litMask();
  Status focusSweep(const vcCtlInfo& focus);
  Status stability(double seconds);
  Result<vcCRF> crf(std::int64_t most, double lo, double hi);
  Status noiseModel(std::int64_t frames);
  Result<std::int64_t> framesPerPattern();

  std::int64_t settle = 3;
  double t0 = 0, tNow = 0;
  bool tSet = false;

 private:
  void stamp(const std::vector<vcImage>& frames);
  Result<bool> whiteFine(double e);
  Result<vcImage> avgAt(std::int64_t n, std::int64_t discard, double e, bool setExposure);
  Result<double> measureFocus(std::int64_t v);

  vcRig& rig_;
  vcCoachResult& res_;
};

// A recovery block read back from its file: strict JSON, raw flags 1 or 2 only, values clamped to each
// control's range; anything else refuses the whole block.
Result<vcRestoreBlock> vcDecodeRestoreBlock(std::string_view text);

// Stage 1. The result is filled as far as the stage got, also when it fails.
Status vcRunCameraCoach(vcRig& rig, const vcCoachOpts& opts, vcCoachResult& res);

}  // namespace lw
