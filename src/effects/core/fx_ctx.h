// The per-frame effect context that every per-pixel effect reads. The renderer fills one per surface and
// frame before its row workers start; while they run it is shared read-only and passed by reference.
// It holds plain values, spans and non-owning pointers only: whatever it points at must outlive the frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/core/fx_math.h"

namespace lw {

// Prepared frames of effect families; each family defines its own type, the core only carries pointers.
struct AG100Field;
struct RoomReactionField;
struct KiroFrame;
struct RGBAPicture;
struct BotanicalField;
struct MarigoldPlan;
struct modernBatsFrame;
struct modernCellFrame;
struct modernLayoutPicks;
struct modernHoistFrame;
struct nbFrame;
struct demoRoomPlan;
struct demoRoomTarget;
struct AIContext;
using SceneAIContext = AIContext;  // the scene-AI context a surface carries in the project
struct ZovoMoonFrame;
struct lightningPlan;
struct objiqKnow;
struct carbonRoomBundle;
struct T3LUT;
struct EnvState;
struct t5Room3D;

struct fxPoint {
  double X = 0, Y = 0;
};

// One room outline of the layout, in surface coordinates.
struct fxOutline {
  std::vector<std::array<double, 2>> Contour;  // (x, y) points; may be empty
  std::string Kind;              // "door", "window", "lamp", ...
  double X0 = 0, V0 = 0, X1 = 0, V1 = 0;
};

// A hand, touch or other play input.
struct playPoint {
  double X = 0, Y = 0;
  int ID = 0;  // 0: no identity
  std::string Kind;
  bool Tap = false;
};

// What the live cameras see at one moment: each person an outline in scene coordinates.
struct fxLive {
  std::int64_t At = 0;  // wall time of the snapshot in ns; 0 when none was taken
  std::span<const std::vector<fxPoint>> People;
  std::span<const playPoint> Points;

  // Any person or play point seen.
  bool Present() const { return !People.empty() || !Points.empty(); }
  std::size_t PeopleCount() const { return People.size(); }
  // Whether the first person has points, and the mean x of them.
  bool FirstPersonX(double& x) const;
};

// A moving play point of this frame.
struct fxSwipe {
  double X = 0, Y = 0, VX = 0, VY = 0;
};

struct fxHistory {
  double Dwell = 0;          // seconds somebody has been present without a break
  double ApproachSpeed = 0;  // speed of the largest person's centre, scene units per second
  std::span<const fxSwipe> Swipes;
};

// Tags of the surface's media picture.
struct fxTags {
  std::string Caption;
  std::vector<std::string> Subjects, Themes, Roles;
  double Confidence = 0;
  std::string Provenance;
  std::string Error;

  // Whether the list holds the word, ignoring letter case (fx_tags.cpp).
  bool HasSubject(std::string_view word) const;
  bool HasTheme(std::string_view word) const;
  bool HasRole(std::string_view word) const;
  bool HasSubjectOrTheme(std::string_view word) const;
};

// Audio snapshot of one frame.
struct fxAudio {
  double Level = 0, Bass = 0, Mid = 0, High = 0;
  double BeatPulse = 0, BeatPhase = 0, TransientConf = 0, Buildup = 0, BPM = 0;
  bool HasBeat = false, TransientImminent = false, HasAudio = false;
  std::array<double, 3> Spatial{};  // each -1..1
};

// Plane fitted to the project depth.
struct wallPlane {
  double A = 0, B = 0, C = 0, Thr = 0, InlierFrac = 0;
};

// Looks up a named element picture; returns null when there is none.
struct fxElementFn {
  const RGBAPicture* (*fn)(const void* user, std::string_view name) = nullptr;
  const void* user = nullptr;
};

struct fxDepthSample {
  double d = 0, nx = 0, ny = 0, nz = 1;
  bool known = false;
};

// A depth callback: fills the sample and returns whether depth is known at (u, v).
struct fxDepthFn {
  bool (*fn)(const void* user, double u, double v, fxDepthSample& out) = nullptr;
  const void* user = nullptr;
};

// A depth map in row order, sampled at the nearest cell.
struct fxDepthMap {
  int W = 0, H = 0;
  std::span<const float> D;
  std::span<const std::uint8_t> Valid;  // per value, non-zero when valid; ignored unless it matches D's length

  // The value nearest (u, v), at (round(u (W - 1)), round(v (H - 1))), when the sizes agree, u and v are
  // finite in 0..1 and the value is marked valid and finite in 0..1.
  bool atOK(double u, double v, double& out) const;
};

struct fxCtx {
  const AG100Field* AG100 = nullptr;
  const BotanicalField* Botanical = nullptr;
  const RoomReactionField* RoomReactive325 = nullptr;
  const MarigoldPlan* Marigold = nullptr;
  const modernBatsFrame* ModernBats = nullptr;
  const modernCellFrame* ModernCells = nullptr;
  // The layout outlines the modern effects place themselves on, chosen once per surface from Layout.
  const modernLayoutPicks* ModernLayout = nullptr;
  // Per-frame invariants of the surface's modern effect, computed once before the rows fan out.
  const modernHoistFrame* ModernHoist = nullptr;
  const KiroFrame* KiroMissing = nullptr;
  const KiroFrame* KiroZever = nullptr;
  const KiroFrame* KiroMath = nullptr;
  const KiroFrame* KiroSpace = nullptr;
  const KiroFrame* KiroInk = nullptr;
  const KiroFrame* KiroOutlines = nullptr;
  const KiroFrame* KiroVoronoi = nullptr;
  const KiroFrame* KiroAttractor = nullptr;
  const KiroFrame* KiroReaction = nullptr;
  const KiroFrame* KiroCells = nullptr;
  const nbFrame* NB = nullptr;
  const demoRoomPlan* DemoRoom = nullptr;
  const demoRoomTarget* DemoSurface = nullptr;
  const SceneAIContext* AI = nullptr;
  const ZovoMoonFrame* ZovoMoon = nullptr;
  const lightningPlan* Lightning = nullptr;

  const RGBAPicture* Room = nullptr;  // photo of the room behind the surface
  std::array<const RGBAPicture*, 3> Material{};

  fxLive Live;
  fxHistory Hist;
  const fxTags* Tags = nullptr;  // null when the surface's picture has no tags
  fxElementFn Elements;

  std::span<const fxOutline> Layout;  // the other objects on this surface, in its u, v
  std::span<const fxOutline> Peers;   // rectangles of the other surfaces

  const objiqKnow* Know = nullptr;
  std::span<const float> Normals;  // three per cell, row-major; set only through fxSetNormals
  std::int64_t NW = 0, NH = 0;

  double RoomU = 0, RoomV = 0;  // this pixel's room coordinates, valid when HasRoomUV
  bool HasRoomUV = false;

  std::span<const std::uint8_t> RodurevGPUPix;  // RGBA rows from the GPU; empty when none
  int RodurevGPUW = 0, RodurevGPUH = 0;
  std::span<const std::uint8_t> ChimeraGPUPix;
  int ChimeraGPUW = 0, ChimeraGPUH = 0;
  std::span<const std::uint8_t> CarbonGPUPix;
  int CarbonGPUW = 0, CarbonGPUH = 0;
  std::array<float, 4> CarbonParams{};
  const carbonRoomBundle* CarbonBundle = nullptr;

  std::array<double, 4> RoomRect{};  // (x0, y0, x1, y1) in surface coordinates, valid with RoomOK
  bool RoomOK = false;
  std::span<const fxOutline> RoomLayout;
  const T3LUT* T3 = nullptr;
  const EnvState* Env = nullptr;
  wallPlane Wall;
  bool WallOK = false;
  const t5Room3D* Room3D = nullptr;

  fxAudio Audio;

  fxDepthFn DepthAt;
  const fxDepthMap* Depth = nullptr;


  // The tapped show tempo, read once per frame (0 when none was tapped).
  double TempoBPM = 0;

  // Depth and unit normal at (u, v); unknown (0, 0, 0, 1) outside 0..1, for non-finite input or output.
  fxDepthSample SampleDepth(double u, double v) const;
  // (u, v) shifted along the surface normal by up to k; unchanged where no depth is known or k is 0.
  void WarpUV(double u, double v, double k, double& ou, double& ov) const;

  struct Peer {
    bool near = false;
    double distance = 1;
    float glow = 0;
  };
  Peer PeerInteraction(double u, double v) const;
};

// Sets Normals, NW and NH only when the list holds exactly w x h x 3 values; otherwise leaves them empty.
void fxSetNormals(fxCtx& ctx, std::span<const float> normals, std::int64_t w, std::int64_t h);

// The element picture of that name from the context's lookup, or null.
const RGBAPicture* ctxElement(std::string_view name, const fxCtx& ctx);

// Room depth and normal from every source the context offers; unknown gives d 0 and normal (0, 0, 1).
fxDepthSample fxSampleRoomDepthAndNormal(double u, double v, const fxCtx& ctx);

// Whether (u, v) lies inside the outline: its contour when that has three or more points, else its box
// with the ends included (corners in either order). The kind is not looked at.
bool roomOutlineContains321(const fxOutline& o, double u, double v);

}  // namespace lw
