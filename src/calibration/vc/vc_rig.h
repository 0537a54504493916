// The rig: the one interface through which every calibration stage reaches the hardware (or the simulated
// room). It shows projector frames, captures camera pictures, reports and sets camera controls and tells
// the projector size. Beside it: the projector frame and camera image records, the camera control index and
// state records, the rig's error values, control-unit conversions, the camera noise model and the row-band
// helper for per-pixel work.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lw {

// ---- Projector frames and camera images ----

struct vcRGB8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const vcRGB8&) const = default;
};

// A picture for the projector: 8-bit R, G, B interleaved, rows top to bottom; pixel (x, y) starts at
// 3 * (y * W + x).
struct vcFrame {
  std::int64_t W = 0;
  std::int64_t H = 0;
  std::vector<std::uint8_t> Pix;

  void Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Sets one pixel; does nothing outside the frame.
  void Set(std::int64_t x, std::int64_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // The pixel at (x, y), which must lie inside the frame.
  vcRGB8 At(std::int64_t x, std::int64_t y) const;
};

// A black frame of w x h (a negative size counts as 0).
vcFrame vcNewFrame(std::int64_t w, std::int64_t h);

// One camera picture or a picture computed from several. Values are camera code values 0..255 straight from
// a rig (Linear false), relative linear light after the response curve (Linear true).
struct vcImage {
  std::chrono::system_clock::time_point ReceivedAt{};  // arrival of the live frame; zero when not live
  std::int64_t W = 0;
  std::int64_t H = 0;
  std::vector<float> Pix;  // R, G, B interleaved; value 3 * (y * W + x) + channel
  bool Linear = false;
  double ExposureLog2 = 0;  // exposure in force, log2 seconds; NaN when the camera has no exposure control
  double Gain = 0;          // linear gain in force (1 = lowest); 1 when the camera has no gain control
  std::int64_t Seq = 0;     // the camera's frame counter
  std::chrono::nanoseconds Stamp{0};  // time on the rig's own clock; only differences mean anything

  // 0.2126 R + 0.7152 G + 0.0722 B of pixel i, in 32-bit floats.
  float Luma(std::int64_t i) const;
};

// All pixels 0, every other field zero.
vcImage vcNewImage(std::int64_t w, std::int64_t h);

// ---- Camera controls ----

// Index of a camera control. Every per-control array has vcCtlCount entries in this order.
enum vcCtl : int {
  vcCtlExposure = 0,
  vcCtlGain = 1,
  vcCtlWhiteBalance = 2,
  vcCtlFocus = 3,
  vcCtlSharpness = 4,
  vcCtlBacklight = 5,
  vcCtlGamma = 6,
  vcCtlPowerLine = 7,
  vcCtlBrightness = 8,
  vcCtlContrast = 9,
  vcCtlSaturation = 10,
};
inline constexpr int vcCtlCount = 11;

// "exposure", "gain", "white_balance", ...; "control?" for any value outside 0..10.
std::string_view vcCtlString(vcCtl c);

// One control as last read, in control units (exposure: hundredths of a stop; gain: camera gain steps from
// the lowest gain; others: the camera's own units). Stored in files under the keys given beside each field.
struct vcCtlInfo {
  bool Offered = false;        // "offered"; when false every other field is zero
  std::int64_t Min = 0;        // "min"
  std::int64_t Max = 0;        // "max"
  std::int64_t Step = 0;       // "step", at least 1
  std::int64_t Default = 0;    // "default"
  std::int64_t Value = 0;      // "value" (the default when the current value could not be read)
  bool Auto = false;           // "auto"
  bool AutoCapable = false;    // "auto_capable"
  bool ManualCapable = false;  // "manual_capable"
  bool operator==(const vcCtlInfo&) const = default;
};

// One control in the camera driver's own terms, kept to put a camera back exactly as it was found.
struct vcRawCtl {
  bool Offered = false;    // "offered": the control exists and its value could be read
  std::int32_t Value = 0;  // "value", driver units
  std::int32_t Flags = 0;  // "flags": bit 0 automatic, bit 1 manual
  bool operator==(const vcRawCtl&) const = default;
};

// One capture format the camera offers (stored under the field names themselves).
struct vcCamMode {
  std::int64_t W = 0;
  std::int64_t H = 0;
  double FPS = 0;        // 0 when not reported
  std::string Format;    // four-character code, "RGB32" for the single fallback mode, "?" when not reported
  bool Emulated = false; // reported and delivered modes disagree: listed, never chosen
  bool operator==(const vcCamMode&) const = default;
};

// What a rig's Cam() reports.
struct vcCamCaps {
  std::string Name;
  std::vector<vcCamMode> Modes;  // camera order, duplicates removed
  std::array<vcCtlInfo, vcCtlCount> Ctl{};
  std::int64_t Mode = 0;         // index into Modes of the mode in use (0 when unknown)
};

// The argument of Capture.
struct vcCapReq {
  std::int64_t N = 0;        // pictures wanted; 0 or less counts as 1
  std::int64_t Discard = 0;  // fresh frames to drop before the first picture kept
  bool SetExposure = false;  // set exposure (and gain) before capturing
  double ExposureLog2 = 0;   // the exposure to set, log2 seconds
  double Gain = 0;           // the linear gain to set; below 1 leaves the gain alone
};

// ---- Control-unit conversions ----

// 100 * e rounded half away from zero (saturating; NaN gives 0).
std::int64_t vcExposureCtl(double e);
// v / 100.
double vcExposureLog2(std::int64_t v);
// 1 + v / 32.
double vcGainLinear(std::int64_t v);
// Whole part of (g - 1) * 32 + 0.5, never below 0.
std::int64_t vcGainCtl(double g);

// ---- Noise model ----

// Per-frame noise variance as a straight line of the signal level, for R, G, B and (index 3) their mean.
// Stored under "a", "b", "frames".
struct vcNoiseModel {
  std::array<double, 4> A{};
  std::array<double, 4> B{};
  std::int64_t Frames = 0;

  // A[c] * max(x, 0) + B[c], never below 1e-12. c must be 0..3.
  double Var(int c, double x) const;
};

// ---- Error values ----
// Rigs return these themselves or wrapped by vcWrapErr; errorIs finds them through the wrapping.

extern const Error vcErrNoCamera;
extern const Error vcErrRefused;
extern const Error vcErrNotOffered;
extern const Error vcErrRigClosed;
extern const Error vcErrCameraGone;
// The refusal of the pipeline's run wrapper once the run is cancelled or the camera changes owner.
extern const Error vcErrRunStopped;
// The 3D calibration abstains without a measured lens.
extern const Error errVcNeedsLensCheck;

// True for the errors that mean the run cannot go on (rig closed, camera gone, run wrapper's refusal, a
// cancellation); fallbacks for failed measurements pass these on instead of absorbing them.
bool vcIsStopError(const Error& e);

// An error reading "<base's text> (<detail>)" that wraps base.
Error vcWrapErr(const Error& base, std::string_view detail);

// ---- The rig ----

struct vcProjSize {
  std::int64_t W = 0;
  std::int64_t H = 0;
  bool operator==(const vcProjSize&) const = default;
};

// Used from one task at a time; implementations still guard their own state.
class vcRig {
 public:
  virtual ~vcRig() = default;

  // The current capabilities; Ctl[c] is the state last read from the camera (after SetControl, the state
  // read back). Never fails; a closed rig answers with its last state.
  virtual vcCamCaps Cam() = 0;

  // Exactly max(N, 1) pictures of distinct camera frames, oldest first, all taken after the last Show took
  // effect and after dropping Discard fresh frames. With SetExposure, exposure (then gain, when Gain >= 1)
  // is set in manual mode first; a refusal there is not an error, the pictures report what is in force.
  // Pictures have the camera's size, Linear false, values 0..255, ExposureLog2 and Gain of the control
  // values in force. Fails with vcErrRigClosed, vcErrCameraGone, or the rig's own timeout error; on
  // failure no pictures are returned.
  virtual Result<std::vector<vcImage>> Capture(const vcCapReq& req) = 0;

  // The wait between a projector change and camera frames that show it.
  virtual std::chrono::nanoseconds Latency() = 0;

  // The projector output size; every frame given to Show has exactly this size.
  virtual vcProjSize ProjSize() = 0;

  // manual true: control c in manual mode at value (control units; the camera may clamp or snap it);
  // manual false: automatic mode. On success Cam().Ctl[c] holds the state read back. Errors: vcErrNotOffered,
  // vcErrRefused (also when the read-back shows the control stayed automatic), vcErrCameraGone,
  // vcErrRigClosed, each possibly wrapped, or the rig's own errors.
  virtual Status SetControl(vcCtl c, std::int64_t value, bool manual) = 0;

  // Puts f on the projector and returns once it is shown, after marking the moment of the change so that
  // later captures exclude older frames. Fails when f's size is not ProjSize(), after close, and when the
  // projector repeatedly does not paint.
  virtual Status Show(const vcFrame& f) = 0;
};

// Optional: the driver-level control state as found when the rig was opened. Callers test for it with
// vcAsRawSnapshot and do without when it is missing.
class vcRawSnapshot {
 public:
  virtual ~vcRawSnapshot() = default;
  // Updated only by successful SetControlRaw calls.
  virtual std::array<vcRawCtl, vcCtlCount> RawControls() = 0;
  // Identity of the physical camera, stable across sessions; empty when the rig is closed or its camera
  // session is no longer the live one.
  virtual std::string RestoreIdentity() = 0;
};

// Optional: sets a control's driver value and mode flags directly and verifies the read-back.
class vcRawRig {
 public:
  virtual ~vcRawRig() = default;
  virtual Status SetControlRaw(vcCtl c, std::int32_t value, std::int32_t flags) = 0;
};

// The optional extensions of a rig, or nullptr when it does not offer them.
vcRawSnapshot* vcAsRawSnapshot(vcRig& rig);
vcRawRig* vcAsRawRig(vcRig& rig);

// ---- Row bands ----

struct vcRowBand {
  std::int64_t Y0 = 0;
  std::int64_t Y1 = 0;
  bool operator==(const vcRowBand&) const = default;
};

// The bands for rows rows over workers processors: with w = min(workers, rows) below 2, one band [0, rows)
// (even for rows <= 0); otherwise bands of ceil(rows / w) rows, the last one ending at rows.
std::vector<vcRowBand> vcRowBands(std::int64_t rows, std::int64_t workers);

// Runs f(y0, y1) over half-open row bands covering 0 .. rows-1 and returns when all are done. f may only
// write data of its own rows; results must not depend on how the rows are banded.
void vcParallelRows(std::int64_t rows, const std::function<void(std::int64_t y0, std::int64_t y1)>& f);
// Tests pin the band count that vcParallelRows uses (0: the pool's processor count again).
void vcSetRowWorkersForTesting(std::int64_t workers);

}  // namespace lw
