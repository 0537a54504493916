// The capture engine and the geometry capture stage. The engine turns "show this pattern" into one clean
// linear picture: it shows the pattern, lets the camera settle, averages a stack of linearised frames at the
// long exposure, retakes stacks that something moved through, blends in a short exposure where the long one
// clipped and removes camera-gain and lamp drift measured on black/white reference pairs. The stage drives
// one engine through the whole geometry pattern list, interleaves drift references and feeds the decoder.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "calibration/vc/vc_camcoach.h"
#include "calibration/vc/vc_crf.h"
#include "calibration/vc/vc_decode.h"
#include "calibration/vc/vc_patterns.h"
#include "calibration/vc/vc_rig.h"

namespace lw {

struct vcCaptureOpts {
  vcPatternSet Set = vcPatternSetStandard;
  std::int64_t RefEvery = 0;       // below 1: chosen from the coach result
  std::int64_t MaxRetries = 0;     // 0 or less: 2
  double TransientFrac = 0;        // 0 or less: 0.02
  bool NoHDR = false;
  std::int64_t FramesPerPat = 0;   // 0 or less: the coach's, else 2
  bool NoTransientCheck = false;
  std::function<void(const vcImage& black, const vcImage& white)> OnRefs;
  std::function<void(std::int64_t index, std::int64_t count)> OnProgress;
  double PhaseGamma = 0;           // not positive or NaN: 2.2
};

struct vcCaptureStats {
  std::int64_t Patterns = 0;        // "patterns"
  std::int64_t Shows = 0;           // "shows"
  std::int64_t Frames = 0;          // "frames"
  std::int64_t ShortExposures = 0;  // "short_exposures"
  std::int64_t StackRetries = 0;    // "stack_retries"
  std::int64_t PairRetries = 0;     // "pair_retries"
  std::int64_t PhaseRetries = 0;    // "phase_retries"
  std::int64_t Unresolved = 0;      // "unresolved_transients"
  std::int64_t DriftRefs = 0;       // "drift_refs"
  double MaxGainCorr = 0;           // "max_gain_corr"
  double MaxLampCorr = 0;           // "max_lamp_corr"
  double CamSeconds = 0;            // "camera_seconds"
  double WallSeconds = 0;           // "wall_seconds"
  double DecodeSeconds = 0;         // "decode_seconds"
  double MergeSeconds = 0;          // "merge_seconds"
  std::int64_t FramesPerPat = 0;    // "frames_per_pattern"
  std::int64_t RefEvery = 0;        // "ref_every"
};

struct vcDriftRef {
  double t = 0;
  double g = 1;
  double l = 1;
};

// A linear mean picture of a stack, its per-pixel raw peaks and whether it passed the transient test.
struct vcStack {
  vcImage Mean;
  std::vector<float> Peak;
  bool Ok = true;
};

// One clean picture and the pixels that clipped even in the short exposure (none without one).
struct vcShot {
  vcImage Img;
  std::optional<std::vector<bool>> Saturated;
};

class vcCapEngine {
 public:
  vcCapEngine(vcRig& rig, const vcCoachResult& coach, vcCaptureStats& stats, const vcCaptureOpts& opts);

  Status show(const vcPattern& p);
  Result<std::vector<vcImage>> grab(std::int64_t count, std::int64_t discard, double e);
  Result<vcStack> linStack(const std::vector<vcImage>& frames);
  Result<vcShot> capture(const vcPattern& p);
  Result<vcShot> captureShown();
  std::int64_t backoff(std::int64_t k) const { return 3 * n * (k + 1); }
  Status idle(std::int64_t frames);
  double litMedian(std::int64_t count, const std::function<std::pair<double, bool>(std::int64_t)>& f) const;
  Status addRef(const vcImage& black, const vcImage& white);
  std::pair<double, double> driftAt(double t) const;
  Status correctDrift(vcImage& picture) const;
  bool refConsistent(const vcImage& black, const vcImage& white) const;
  bool sumConsistent(const std::vector<const vcImage*>& pictures, const std::vector<float>& whiteMeans, double m,
                     const std::vector<float>& blackMeans) const;

  vcRig& rig;
  vcCRF crf;
  vcNoiseModel noise;
  std::int64_t n = 2;
  std::int64_t settle = 1;
  double eLong = 0, eShort = 0;
  double gain = 1;
  bool expManual = true;
  bool hdr = false;
  const std::vector<bool>* lit = nullptr;  // the coach's lit mask; none: every pixel counts as lit
  std::int64_t maxRetries = 2;
  double tfrac = 0.02;
  bool noTrans = false;
  std::vector<float> b0;
  double b0y = 0;
  std::vector<float> w0;
  bool gMeasured = false;
  bool baseline = false;
  std::vector<vcDriftRef> refs;
  vcCaptureStats& stats;
  double t0 = 0;
  bool tSet = false;
  double tNow = 0;
  double curExp = 0;
  bool expKnown = false;
  vcFrame frame;

 private:
  Status checkLit(std::int64_t pixels) const;
  Result<vcStack> takeLong();
  void blend(vcImage& img, const vcStack& lng, const vcImage& shortImg, std::vector<bool>& satMask);
};

// The geometry pattern list with every phase pattern's gamma set (2.2 when gamma is not positive or NaN).
std::vector<vcPattern> vcCapturePatternsGamma(vcPatternSet set, std::int64_t w, std::int64_t h, double gamma);

// Stage 2. On failure the statistics are still filled as far as the stage got.
Result<vcDecoder> vcRunGeometryCapture(vcRig& rig, const vcCoachResult* coach, const vcCaptureOpts& opts,
                                       vcCaptureStats& stats);

}  // namespace lw
