#include "calibration/vc/vc_sim_named.h"

#include "calibration/vc/vc_named_rigs.h"

#include <cmath>

#include "base/math_constants.h"

namespace lw {

namespace {

// The built-in placements (the same as the rig's own defaults).
const vcVec3 kProjEye{0.15, 0, 0.6};
const vcVec3 kCamEye{0.55, 0.05, 0.85};
const vcVec3 kCamTarget{0.1, 3.0, 0.706};
constexpr double kCamRoll = 0.010471975511965978;
constexpr double kProjTilt = 0.24434609527920614;

vcVec3 turnZ(const vcVec3& v, double a) {
  return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z};
}

vcSimObj plane(std::string name, std::string cls, vcVec3 n, double d, vcVec3 albedo, int tex) {
  vcSimObj o;
  o.Name = std::move(name);
  o.Class = std::move(cls);
  o.Kind = vcSimPlane;
  o.N = n.Normalize();
  o.D = d / n.Norm();
  o.Mat.Albedo = albedo;
  o.Mat.Tex = tex;
  return o;
}

// Two walls meeting in an inside corner behind the middle of the picture, and a box on the floor in front.
std::shared_ptr<vcSimScene> cornerAndBox(std::uint64_t seed) {
  auto sc = std::make_shared<vcSimScene>();
  sc->WallY = 3;
  sc->Seed = seed;
  // Left wall: y - 0.6 x = 3 - 0.6 * 0.2; right wall: y + 0.6 x = 3 + 0.6 * 0.2 (both through (0.2, 3)).
  sc->Add(plane("left wall", "wall", {0.6, -1, 0}, -(3 - 0.12), {0.76, 0.73, 0.68}, 1));
  sc->Add(plane("right wall", "wall", {-0.6, -1, 0}, -(3 + 0.12), {0.70, 0.72, 0.74}, 1));
  sc->Add(plane("floor", "floor", {0, 0, 1}, 0, {0.36, 0.30, 0.24}, 2));
  vcSimObj box;
  box.Name = "box";
  box.Class = "box";
  box.Kind = vcSimBox;
  box.Center = {-0.35, 2.2, 0.25};
  box.Half = {0.25, 0.2, 0.25};
  box.Yaw = 0.4;
  box.Mat.Albedo = {0.62, 0.58, 0.52};
  box.Mat.Tex = 4;
  sc->Add(box);
  return sc;
}

}  // namespace

std::string_view vcNamedRigName(vcNamedRig r) {
  switch (r) {
    case vcNamedRig::FlatWall:
      return "flat wall";
    case vcNamedRig::CornerAndBox:
      return "corner and box";
    case vcNamedRig::TiltedPose:
      return "tilted pose";
    case vcNamedRig::DefaultRoom:
      return "default room";
  }
  return "default room";
}

std::vector<vcNamedRig> vcNamedRigs() {
  return {vcNamedRig::FlatWall, vcNamedRig::CornerAndBox, vcNamedRig::TiltedPose, vcNamedRig::DefaultRoom};
}

vcSimPose vcSimCameraTurned(double yaw) {
  return vcSimLookAt(kCamEye, kCamEye.Add(turnZ(kCamTarget.Sub(kCamEye), yaw)), kCamRoll);
}

vcSimConfig vcNamedRigConfig(vcNamedRig r, bool fullSize) {
  // The flat wall is the shared one of vc_named_rigs; the others start from the default room at the size.
  vcSimConfig c = vcFlatWallConfig(fullSize);
  if (r != vcNamedRig::FlatWall && r != vcNamedRig::TiltedPose) c.Scene = nullptr;
  switch (r) {
    case vcNamedRig::FlatWall:
    case vcNamedRig::DefaultRoom:
      break;
    case vcNamedRig::CornerAndBox:
      c.Scene = cornerAndBox(c.Seed);
      break;
    case vcNamedRig::TiltedPose: {
      const double yaw = 10 * kPi / 180;
      const vcVec3 pd{-0.03, std::cos(kProjTilt), -std::sin(kProjTilt)};
      c.ProjPose = vcSimLookAt(kProjEye, kProjEye.Add(turnZ(pd, yaw)), 0);
      c.CamPose = vcSimCameraTurned(yaw);
      break;
    }
  }
  return c;
}

}  // namespace lw
