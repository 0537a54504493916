// Test support for the measuring stages: a stand-in for the pipeline's run wrapper (forwards every rig call
// and refuses once the run is cancelled) and a small driver that calls stages 1 to 3 in the pipeline's order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "calibration/vc/vc_camcoach.h"
#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_hdr.h"
#include "calibration/vc/vc_lut.h"
#include "calibration/vc/vc_rig.h"
#include "calibration/vc/vc_sim_rig.h"

namespace lw::testing {

class FakeRunWrapper final : public vcRig {
 public:
  explicit FakeRunWrapper(vcRig& inner) : inner_(inner) {}

  // Every later call is refused with vcErrRunStopped.
  void cancel() { cancelled_ = true; }
  // Cancels the run when the given number of further Capture calls have been made.
  void cancelAfterCaptures(std::int64_t n) { cancelAt_ = captures_ + n; }
  std::int64_t shows() const { return shows_; }
  std::int64_t captures() const { return captures_; }
  // Called with each frame before it is shown.
  std::function<void(const vcFrame&)> onShow;

  vcCamCaps Cam() override { return inner_.Cam(); }
  Result<std::vector<vcImage>> Capture(const vcCapReq& req) override;
  std::chrono::nanoseconds Latency() override { return inner_.Latency(); }
  vcProjSize ProjSize() override { return inner_.ProjSize(); }
  Status SetControl(vcCtl c, std::int64_t value, bool manual) override;
  Status Show(const vcFrame& f) override;

 private:
  Status refusal() const;
  vcRig& inner_;
  std::atomic<bool> cancelled_{false};
  std::int64_t shows_ = 0;
  std::int64_t captures_ = 0;
  std::int64_t cancelAt_ = -1;
};

// What stages 1 to 3 gave; Err holds the first stage error, Stage the stage (1..3) that gave it.
struct StagesRun {
  vcCoachResult Coach;
  vcCaptureStats Capture;
  std::optional<vcDecoder> Decoder;
  std::optional<vcDecodeResult> Decode;
  std::optional<vcLUTs> LUTs;
  std::optional<Error> Err;
  int Stage = 0;
};

// Error summary in projector (or camera) pixels: RMS, median, worst and the number of pixels compared.
struct Accuracy {
  double rms = 0, median = 0, worst = 0;
  std::int64_t n = 0;
};
Accuracy summarize(std::vector<double> err);
// Camera pixels the projector lights directly, at least two pixels from any change of object or depth jump.
std::vector<bool> interiorMask(const vcSimTruth& t);
// Cam2Proj against the simulator's truth over interior pixels with confidence (rows above maxRow only when
// it is not negative).
Accuracy cam2projAccuracy(const vcSimRig& rig, const vcLUTs& l, std::int64_t maxRow = -1);
// The tables a perfect decode (the simulator's truth) gives.
vcLUTs truthLUTs(const vcSimRig& rig);
// How much larger the RMS camera-pixel error of our projector-to-camera table is than that of the table built
// from the truth, at the projector pixels both cover away from depth edges; worst gets our largest error.
double proj2camExcess(const vcSimRig& rig, const vcLUTs& ours, double* worst);

// Coach options with fewer measuring frames, for tests that look only at what follows the coach: no focus
// sweep, 2 latency toggles, 4 noise frames, 3 response-curve exposures.
vcCoachOpts quickCoachOpts();
// The sensor value behind camera code z under the simulated camera's response (by bisection).
double simSensorForCode(double z);

StagesRun runStages(vcRig& rig, const vcCoachOpts& coachOpts, const vcCaptureOpts& captureOpts);

}  // namespace lw::testing
