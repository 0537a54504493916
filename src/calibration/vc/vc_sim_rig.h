// The simulated rig: a virtual webcam looking at the simulated room while a virtual projector lights it,
// behind the same rig interface as the real camera and projector. Everything that depends only on geometry
// (lenses, poses, projector transfer and vignetting, per-camera-pixel surface, projector position, footprint,
// direct-light gains, ambient light and one-bounce light) is cached when the rig is made; showing a frame
// filters the projector image at the cached positions, and capturing turns that radiance into camera
// pictures through a camera model with automatic exposure, white balance and focus, noise and faults.
// Beside the rig interface it answers ground-truth questions no real rig can.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "calibration/vc/vc_rig.h"
#include "calibration/vc/vc_sim_room.h"

namespace lw {

using vcVec3f = std::array<float, 3>;
vcVec3f vcToVec3f(const vcVec3& v);

// Cached light transport of one camera pixel.
struct vcSimPix {
  float U = 0, V = 0;              // projector position seen; -1e6 both when outside the projector image
  float S11 = 0, S12 = 0, S22 = 0; // footprint covariance plus projector defocus, projector pixels^2
  vcVec3f GD{};                    // direct-light gain per channel
  float GS = 0;                    // specular gain
  float FS = 0;                    // subsurface share
  vcVec3f Amb{};                   // albedo times the ambient falloff
};

// Per camera pixel ground truth, row-major.
struct vcSimTruth {
  std::int64_t W = 0, H = 0;
  std::vector<float> U, V;          // true projector coordinates; NaN when none
  std::vector<bool> Lit;            // lit directly by the projector
  std::vector<std::int16_t> Obj;    // ID of the object seen, 0 for none
  std::vector<float> Depth;         // along the camera axis, metres; NaN for none
};

// Per projector pixel ground truth, row-major.
struct vcSimProjTruth {
  std::int64_t W = 0, H = 0;
  std::vector<std::int16_t> Obj;
  std::vector<float> Depth;        // along the projector axis, metres; NaN for none
  std::vector<bool> CamVisible;    // inside the camera picture, facing it and not hidden from it
};

// One surface that reflects projector light onto others.
struct vcSimSource {
  std::int64_t obj = 0;
  vcVec3 n, p0;
  bool finite = false;
  vcVec3 c, t1, t2;
  double h1 = 0, h2 = 0;
};

// One lobe of bounce light reaching camera pixel Idx from projector position (U, V).
struct vcSimBounce {
  std::int32_t Idx = 0;
  float U = 0, V = 0;
  float Sigma = 0;
  vcVec3f G{};
};

// An RGB image pyramid; level 0 is the full image, the last level 1 x 1.
struct vcSimMip {
  std::vector<std::int64_t> w, h;
  std::vector<std::vector<float>> lv;

  // Adds weight x the bilinear sample of level at (x, y); texels outside the level are left out.
  void bilinear(std::size_t level, double acc[3], double x, double y, double weight) const;
  // Adds weight x the sample of a Gaussian footprint of covariance [[S11, S12], [S12, S22]] centred at
  // (x, y), all in level-0 pixels; at most nine bilinear taps.
  void gauss(double acc[3], double x, double y, double S11, double S12, double S22, double weight) const;
};

vcSimMip vcSimBuildMip(std::vector<float> image, std::int64_t w, std::int64_t h);

// One shown frame: the radiance it gives from camera frame act on, and its defocused copy.
struct vcSimShown {
  std::int64_t act = 0;
  std::vector<float> rad;
  std::vector<float> blr;  // empty until needed
  double blrSig = -1;
  bool haveBlr = false;
};

// Gaussian blur of a 3-channel image, separable, edges repeated; sigma below 0.05 copies.
std::vector<float> vcSimBlur(const std::vector<float>& image, std::int64_t w, std::int64_t h, double sigma);
// The simulated camera's response: sRGB encoding with darkened shadows; 0 at or below 0, 1 at or above 1.
double vcSimTrueCRF(double x);
// Motion-JPEG block artefacts on a picture of code values (each channel coded alone).
void vcSimMJPEG(vcImage& picture, std::int64_t quality);

class vcSimRig final : public vcRig {
 public:
  // Builds every cache before returning; cannot fail.
  explicit vcSimRig(const vcSimConfig& cfg);

  // ---- The rig interface ----
  vcCamCaps Cam() override;
  Result<std::vector<vcImage>> Capture(const vcCapReq& req) override;
  std::chrono::nanoseconds Latency() override;
  vcProjSize ProjSize() override;
  Status SetControl(vcCtl c, std::int64_t value, bool manual) override;
  Status Show(const vcFrame& f) override;
  void Close();

  // ---- Ground truth ----
  const vcSimTruth& Truth() const { return truth_; }
  // The world point camera pixel k sees; false without one. k must lie inside the camera picture.
  std::pair<bool, vcVec3> TruthPoint(std::int64_t k) const;
  vcSimLens CamLens() const { return cam_; }
  vcSimLens ProjLens() const { return proj_; }
  const vcSimScene& Scene() const { return *scene_; }
  vcSimConfig Config() const { return cfg_; }
  // Camera coordinates X have projector coordinates R X + T.
  vcSimPose TrueCamToProj() const;
  // The noise-free linear radiance of a frame in camera space (plus ambient light when asked).
  Result<vcImage> RenderLinear(const vcFrame& frame, bool withAmbient, bool withBounce) const;
  // Built on the first call, then shared.
  const vcSimProjTruth& ProjTruth();

  // ---- Internals the simulation's own tests look at ----
  const std::vector<vcSimPix>& Pix() const { return pix_; }
  const std::vector<vcSimBounce>& BounceRecords() const { return bounce_; }
  std::vector<vcSimSource> bounceSources() const;
  struct SourceLight {
    bool lit = false;
    double u = 0, v = 0;
    vcVec3 gain;
  };
  SourceLight sourceGain(std::int64_t obj, const vcVec3& P, const vcVec3& N) const;
  // Camera radiance of a frame of the projector's size, three floats per camera pixel.
  std::vector<float> renderProjector(const vcFrame& frame, bool withBounce) const;
  // The linear projector light of a frame: three floats per projector pixel.
  std::vector<float> linearize(const vcFrame& frame) const;
  static double ambientField(const vcVec3& P);

 private:
  void initCaps();
  void buildVignette();
  void buildCache();
  void buildBounce(const std::vector<vcVec3>& pts, const std::vector<vcVec3>& normals,
                   const std::vector<std::int64_t>& objs);

  Status setControlLocked(int c, std::int64_t value, bool manual);
  double effExposure() const;
  double effGain() const;
  double frameDur() const;
  double camBlurSigma() const;
  double lampLevel() const;
  const std::vector<float>* currentRad(double sigma);
  const std::vector<float>& ambBlurred(double sigma);
  vcImage captureOne();

  mutable std::mutex mu_;
  vcSimConfig cfg_;
  std::shared_ptr<const vcSimScene> scene_;
  vcSimLens cam_, proj_;
  std::vector<vcSimPix> pix_;
  std::vector<bool> valid_;
  std::vector<vcSimBounce> bounce_;
  std::vector<float> vign_;
  vcSimTruth truth_;
  std::unique_ptr<vcSimProjTruth> ptruth_;
  std::vector<float> ambRad_;
  double ambSig_ = -1;
  bool haveAmbBlr_ = false;
  std::vector<float> ambBlr_;
  vcCamCaps caps_;
  std::array<double, 256> gamLUT_{};
  std::deque<std::shared_ptr<vcSimShown>> shown_;
  std::int64_t frame_ = 0;
  double t_ = 0;
  double aeE_ = -5;
  std::array<double, 3> wb_{1, 1, 1};
  double camFoc_ = 128;
  std::vector<float> last_;
  bool closed_ = false;
};

// A new simulated rig for cfg.
std::unique_ptr<vcSimRig> vcNewSimRig(const vcSimConfig& cfg);

}  // namespace lw
