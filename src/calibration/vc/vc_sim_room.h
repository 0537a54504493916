// The static world of the simulated rig: its configuration and fault switches, the pinhole lens with two
// radial terms used for both the camera and the projector, the look-at pose, five analytic object kinds with
// their ray intersections, a scene with nearest-hit casting and shadow tests, procedural surface textures and
// the default furnished room. World units are metres, z up, floor at z = 0, back wall at y = WallY facing -y.
// Lens frames have x right, y down, z forward; image coordinates put pixel centres at whole numbers.
// Everything here is plain computation on values.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/vc/vc_linalg.h"
#include "calibration/vc/vc_rig.h"

namespace lw {

struct vcSimScene;

// A lens pose: a world point X has lens coordinates R X + T.
struct vcSimPose {
  vcMat3 R;
  vcVec3 T;
};

// Projector lens intrinsics that replace the built-in ones (pixels of the configured projector size).
struct vcSimLensOverride {
  double F = 0;
  double Cx = 0, Cy = 0;
  double K1 = 0, K2 = 0;
};

// Camera and lamp faults injected into the simulated rig.
struct vcSimFaults {
  bool AEDrift = false;         // exposure drifts by 0.12 sin(2 pi t / 9) + 0.02 t / 10 stops
  bool LampWarmup = false;      // lamp level 1 - 0.08 e^(-t/20) + 0.01 sin(2 pi t / 7)
  bool IgnoreExposure = false;  // a manual exposure is stored but not applied
  std::int64_t PersonFrom = 0;  // frames [PersonFrom, PersonTo) show a person walking across
  std::int64_t PersonTo = 0;
  double DropProb = 0;          // chance that a frame is silently lost before each captured frame
  bool ProjectorOff = false;    // the projector shows nothing: its light never reaches the room
};

// Everything that shapes one simulated rig; copied into the rig when it is made.
struct vcSimConfig {
  std::uint64_t Seed = 1;
  std::int64_t CamW = 1280, CamH = 720;
  std::int64_t ProjW = 1920, ProjH = 1080;
  double FPS = 15;
  std::int64_t LatencyFrames = 2;
  bool Noise = true;
  double FullWell = 4000;
  double ReadNoise = 4;
  double Pedestal = 0.004;
  double SensorScale = 26;
  vcVec3 Ambient{0.02, 0.018, 0.014};
  double InterReflect = 1.0;  // 0 or less: no bounce light
  double SSSigma = 6;
  double ProjGamma = 2.2;
  double ProjBlack = 0.003;
  vcMat3 Crosstalk{{1.0, 0.07, 0.02, 0.05, 1.0, 0.06, 0.01, 0.08, 1.0}};
  double VignetteK = 0.85;
  double FocusDist = 0;  // 0 or less: focused on the wall (filled in by the rig)
  bool MJPEG = false;
  std::int64_t MJPEGQuality = 75;
  vcSimFaults Faults;
  std::array<bool, vcCtlCount> NotOffered{};
  std::array<bool, vcCtlCount> AutoOnly{};
  std::shared_ptr<const vcSimScene> Scene;  // absent: the default room made from Seed
  std::optional<vcSimPose> CamPose;          // absent: the built-in camera placement
  std::optional<vcSimPose> ProjPose;         // absent: the built-in projector placement
  std::optional<vcSimLensOverride> ProjLens; // absent: the built-in projector lens
};

vcSimConfig vcDefaultSimConfig();
// The default with a 320 x 180 camera and a 480 x 270 projector.
vcSimConfig vcSmallSimConfig();

struct vcSimProjection {
  bool Ok = false;
  double U = 0, V = 0;
  double Depth = 0;  // along the lens axis; reported also when the point is behind the lens
};

struct vcSimRay {
  vcVec3 O;  // origin
  vcVec3 D;  // unit direction
};

// A pinhole lens with two radial distortion terms. A world point X has lens coordinates R X + T.
struct vcSimLens {
  std::int64_t W = 0, H = 0;
  double Fx = 0, Fy = 0, Cx = 0, Cy = 0;
  double K1 = 0, K2 = 0;
  vcMat3 R = vcIdent3();
  vcVec3 T;

  vcMat3 K() const;
  // The lens centre in world coordinates, -R^T T.
  vcVec3 Center() const;
  std::pair<double, double> distort(double x, double y) const;
  vcSimProjection Project(const vcVec3& X) const;
  // Normalised undistorted coordinates of pixel (u, v).
  std::pair<double, double> Undistort(double u, double v) const;
  // World ray through pixel (u, v).
  vcSimRay Ray(double u, double v) const;
};


// The pose of a lens at eye looking at target, turned by roll radians about its optical axis.
vcSimPose vcSimLookAt(const vcVec3& eye, const vcVec3& target, double roll);

enum vcSimKind : int {
  vcSimPlane = 0,     // infinite plane
  vcSimBox = 1,       // box turned about the vertical
  vcSimCylinder = 2,  // vertical cylinder with a top cap
  vcSimSphere = 3,
  vcSimRect = 4,      // rectangle in a plane parallel to the wall (a poster)
};

struct vcSimMat {
  vcVec3 Albedo;
  int Tex = 0;  // 0 plain, 1 plaster, 2 floor grain, 3 colour chart, 4 fabric
  double Gloss = 0;
  double GlossExp = 0;
  double Subsurface = 0;
};

struct vcSimHitT {
  bool Hit = false;
  double T = 0;
  vcVec3 N;
};

struct vcSimObj {
  std::int64_t ID = 0;  // 1-based position in the scene
  std::string Name;
  std::string Class;  // "wall" and "floor" reflect light onto other objects
  vcSimKind Kind = vcSimPlane;
  vcSimMat Mat;
  vcVec3 N;     // planes and rectangles: unit normal
  double D = 0; // planes and rectangles: N . X = D
  std::array<double, 2> Min{}, Max{};  // rectangles: x and z extent
  vcVec3 Center;  // boxes, spheres; cylinders: axis position in x and y
  vcVec3 Half;    // box half sizes
  double Yaw = 0; // box turn about the vertical, radians
  double Radius = 0;
  double Z0 = 0, Z1 = 0;  // cylinder bottom and top

  // The nearest hit with t > tmin of the ray o + t d, with the object's own normal there.
  vcSimHitT intersect(double tmin, const vcVec3& o, const vcVec3& d) const;
};

struct vcSimHit {
  double T = 0;
  vcVec3 P;
  vcVec3 N;  // as the object reports it, not turned towards the viewer
  std::int64_t Obj = -1;
};

struct vcSimScene {
  std::vector<vcSimObj> Objs;  // cast order
  double WallY = 3;
  std::uint64_t Seed = 0;

  // Appends o with ID = its 1-based position.
  void Add(vcSimObj o);
  // The nearest hit over all objects; on a tie the earlier object. Without a hit: false, T the largest
  // finite double, Obj -1.
  std::pair<vcSimHit, bool> Cast(const vcVec3& o, const vcVec3& d) const;
  // True when an object other than a rectangle lies on the ray before maxT.
  bool Occluded(double maxT, const vcVec3& o, const vcVec3& d) const;
  // The reflectance of object obj (index into Objs) at P.
  vcVec3 Albedo(std::int64_t obj, const vcVec3& P) const;
};

// A hash of three integers (taken as their 64-bit pattern) in [0, 1).
double vcSimHash(std::int64_t a, std::int64_t b, std::int64_t c);
// Smooth value noise in [0, 1).
double vcSimNoise(std::uint64_t seed, double x, double y);

// The default room: wall, floor, box, cylinder, sphere, poster and a small dark box.
std::shared_ptr<vcSimScene> vcSimDefaultScene(std::uint64_t seed);

}  // namespace lw
