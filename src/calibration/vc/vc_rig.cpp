#include "calibration/vc/vc_rig.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "base/row_dispatch.h"
#include "calibration/vc/vc_num.h"

namespace lw {

// ---- Frames and images ----

vcFrame vcNewFrame(std::int64_t w, std::int64_t h) {
  vcFrame f;
  f.W = std::max<std::int64_t>(w, 0);
  f.H = std::max<std::int64_t>(h, 0);
  f.Pix.assign(static_cast<std::size_t>(3 * f.W * f.H), 0);
  return f;
}

void vcFrame::Fill(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (std::size_t i = 0; i + 2 < Pix.size(); i += 3) {
    Pix[i] = r;
    Pix[i + 1] = g;
    Pix[i + 2] = b;
  }
}

void vcFrame::Set(std::int64_t x, std::int64_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (x < 0 || y < 0 || x >= W || y >= H) return;
  const std::int64_t i = 3 * (y * W + x);
  vcCheckIndex("vcFrame.Set", i + 2, static_cast<std::int64_t>(Pix.size()));
  Pix[static_cast<std::size_t>(i)] = r;
  Pix[static_cast<std::size_t>(i + 1)] = g;
  Pix[static_cast<std::size_t>(i + 2)] = b;
}

vcRGB8 vcFrame::At(std::int64_t x, std::int64_t y) const {
  vcCheckIndex("vcFrame.At x", x, W);
  vcCheckIndex("vcFrame.At y", y, H);
  const std::int64_t i = 3 * (y * W + x);
  vcCheckIndex("vcFrame.At", i + 2, static_cast<std::int64_t>(Pix.size()));
  const auto u = static_cast<std::size_t>(i);
  return {Pix[u], Pix[u + 1], Pix[u + 2]};
}

vcImage vcNewImage(std::int64_t w, std::int64_t h) {
  vcImage im;
  im.W = std::max<std::int64_t>(w, 0);
  im.H = std::max<std::int64_t>(h, 0);
  im.Pix.assign(static_cast<std::size_t>(3 * im.W * im.H), 0.0f);
  return im;
}

float vcImage::Luma(std::int64_t i) const {
  vcCheckIndex("vcImage.Luma", 3 * i + 2, static_cast<std::int64_t>(Pix.size()));
  const auto u = static_cast<std::size_t>(3 * i);
  return 0.2126f * Pix[u] + 0.7152f * Pix[u + 1] + 0.0722f * Pix[u + 2];
}

// ---- Controls ----

std::string_view vcCtlString(vcCtl c) {
  static constexpr std::string_view names[vcCtlCount] = {
      "exposure", "gain",  "white_balance", "focus",    "sharpness", "backlight",
      "gamma",    "power_line", "brightness", "contrast", "saturation"};
  const int i = static_cast<int>(c);
  if (i < 0 || i >= vcCtlCount) return "control?";
  return names[i];
}

std::int64_t vcExposureCtl(double e) {
  if (e >= 0) return truncToI64(100 * e + 0.5);
  return -truncToI64(-100 * e + 0.5);
}

double vcExposureLog2(std::int64_t v) { return static_cast<double>(v) / 100; }

double vcGainLinear(std::int64_t v) { return 1 + static_cast<double>(v) / 32; }

std::int64_t vcGainCtl(double g) {
  const std::int64_t v = truncToI64((g - 1) * 32 + 0.5);
  return v < 0 ? 0 : v;
}

double vcNoiseModel::Var(int c, double x) const {
  vcCheckIndex("vcNoiseModel.Var", c, 4);
  const auto i = static_cast<std::size_t>(c);
  const double v = A[i] * std::max(x, 0.0) + B[i];
  // NaN coefficients or levels also end at the floor: a variance is always a usable divisor.
  return v >= 1e-12 ? v : 1e-12;
}

// ---- Errors ----

const Error vcErrNoCamera =
    Error::sentinel("vc: no camera found - plug in a webcam (or pick one in Advanced) and try again");
const Error vcErrRefused = Error::sentinel("vc: camera refused the control");
const Error vcErrNotOffered = Error::sentinel("vc: control not offered by this camera");
const Error vcErrRigClosed = Error::sentinel("vc: rig closed");
const Error vcErrCameraGone =
    Error::sentinel("vc: the camera stopped sending pictures - unplug and replug it, then run again");
const Error vcErrRunStopped = Error::sentinel("vc: run stopped (cancelled, or the camera changed owner)");
const Error errVcNeedsLensCheck = Error::sentinel(
    "vc: 3D calibration needs the phone lens check: automatic no-lens self-calibration is not validated, so it "
    "abstains instead of emitting unverified geometry; run the phone lens check to measure the camera intrinsics, "
    "then calibrate again");

bool vcIsStopError(const Error& e) {
  return errorIs(e, vcErrRigClosed) || errorIs(e, vcErrCameraGone) || errorIs(e, vcErrRunStopped) ||
         errorIs(e, errCanceled);
}

Error vcWrapErr(const Error& base, std::string_view detail) {
  std::string msg = base.message();
  msg += " (";
  msg += detail;
  msg += ")";
  return wrapError(std::move(msg), base);
}

vcRawSnapshot* vcAsRawSnapshot(vcRig& rig) { return dynamic_cast<vcRawSnapshot*>(&rig); }
vcRawRig* vcAsRawRig(vcRig& rig) { return dynamic_cast<vcRawRig*>(&rig); }

// ---- Row bands ----

std::vector<vcRowBand> vcRowBands(std::int64_t rows, std::int64_t workers) {
  const std::int64_t w = std::min(workers, rows);
  if (w < 2) return {{0, rows}};
  const std::int64_t b = (rows + w - 1) / w;
  std::vector<vcRowBand> bands;
  for (std::int64_t y0 = 0; y0 < rows; y0 += b) bands.push_back({y0, std::min(y0 + b, rows)});
  return bands;
}

namespace {
std::atomic<std::int64_t> gRowWorkers{0};
}  // namespace

void vcSetRowWorkersForTesting(std::int64_t workers) { gRowWorkers = workers; }

void vcParallelRows(std::int64_t rows, const std::function<void(std::int64_t, std::int64_t)>& f) {
  RowDispatcher& pool = RowDispatcher::shared();
  const std::int64_t pinned = gRowWorkers.load();
  const std::vector<vcRowBand> bands = vcRowBands(rows, pinned > 0 ? pinned : pool.processors());
  if (bands.size() < 2) {
    f(bands.front().Y0, bands.front().Y1);
    return;
  }
  // One pool job per band; the work figure only has to be large enough that the pool never runs the bands
  // serially on its own account.
  pool.computeRows(static_cast<int>(bands.size()), std::numeric_limits<std::int64_t>::max(),
                   [&](int i) { f(bands[static_cast<std::size_t>(i)].Y0, bands[static_cast<std::size_t>(i)].Y1); });
}

}  // namespace lw
