// The simulated rig's exact answers: true 3-D points and projector positions per camera pixel, the true
// camera-to-projector pose, noise-free renders and per-projector-pixel visibility.
#include <cmath>
#include <limits>

#include "calibration/vc/vc_num.h"
#include "calibration/vc/vc_sim_rig.h"

namespace lw {

namespace {
std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }
}  // namespace

std::pair<bool, vcVec3> vcSimRig::TruthPoint(std::int64_t k) const {
  vcCheckIndex("vcSimRig.TruthPoint", k, truth_.W * truth_.H);
  const float depth = truth_.Depth[uz(k)];
  if (std::isnan(depth)) return {false, {}};
  const std::int64_t x = k % truth_.W, y = k / truth_.W;
  const vcSimRay r = cam_.Ray(static_cast<double>(x), static_cast<double>(y));
  const vcVec3 axis{cam_.R.m[6], cam_.R.m[7], cam_.R.m[8]};
  return {true, r.O.Add(r.D.Scale(static_cast<double>(depth) / r.D.Dot(axis)))};
}

vcSimPose vcSimRig::TrueCamToProj() const {
  const vcMat3 R = proj_.R.Mul(cam_.R.T());
  return {R, proj_.T.Sub(R.MulVec(cam_.T))};
}

Result<vcImage> vcSimRig::RenderLinear(const vcFrame& frame, bool withAmbient, bool withBounce) const {
  if (frame.W != cfg_.ProjW || frame.H != cfg_.ProjH || frame.Pix.size() != uz(frame.W * frame.H * 3)) {
    return fail("vc: frame size does not match the projector");
  }
  vcImage im;
  im.W = cfg_.CamW;
  im.H = cfg_.CamH;
  im.Linear = true;
  im.Pix = renderProjector(frame, withBounce);
  if (withAmbient) {
    for (std::size_t i = 0; i < im.Pix.size(); ++i) im.Pix[i] += ambRad_[i];
  }
  return im;
}

const vcSimProjTruth& vcSimRig::ProjTruth() {
  std::lock_guard lk(mu_);
  if (ptruth_) return *ptruth_;
  auto pt = std::make_unique<vcSimProjTruth>();
  const std::int64_t W = cfg_.ProjW, H = cfg_.ProjH;
  pt->W = W;
  pt->H = H;
  pt->Obj.assign(uz(W * H), 0);
  pt->Depth.assign(uz(W * H), std::numeric_limits<float>::quiet_NaN());
  // Flags go through bytes while the bands run (std::vector<bool> shares words between rows).
  std::vector<std::uint8_t> vis(uz(W * H), 0);
  const vcVec3 camC = cam_.Center();
  const double CW = static_cast<double>(cfg_.CamW), CH = static_cast<double>(cfg_.CamH);
  vcParallelRows(H, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      for (std::int64_t x = 0; x < W; ++x) {
        const std::int64_t k = y * W + x;
        const vcSimRay r = proj_.Ray(static_cast<double>(x), static_cast<double>(y));
        const auto [hit, ok] = scene_->Cast(r.O, r.D);
        if (!ok) continue;
        pt->Obj[uz(k)] = static_cast<std::int16_t>(scene_->Objs[uz(hit.Obj)].ID);
        pt->Depth[uz(k)] = static_cast<float>(proj_.R.MulVec(hit.P).Add(proj_.T).z);
        const vcSimProjection c = cam_.Project(hit.P);
        if (!c.Ok || c.U < -0.5 || c.U > CW - 0.5 || c.V < -0.5 || c.V > CH - 0.5) continue;
        const vcVec3 L = camC.Sub(hit.P);
        const double dist = L.Norm();
        vcVec3 n = hit.N;
        if (n.Dot(r.D) > 0) n = n.Scale(-1);
        if (n.Dot(L) > 0) {
          vis[uz(k)] = scene_->Occluded(dist - 0.001, hit.P.Add(n.Scale(1e-4)), L.Scale(1 / dist)) ? 0 : 1;
        }
      }
    }
  });
  pt->CamVisible.assign(uz(W * H), false);
  for (std::int64_t k = 0; k < W * H; ++k) pt->CamVisible[uz(k)] = vis[uz(k)] != 0;
  ptruth_ = std::move(pt);
  return *ptruth_;
}

}  // namespace lw
