// The per-frame effect context that every per-pixel effect reads. The renderer fills one per surface and
// frame before its row workers start; while they run it is shared read-only and passed by reference.
// It holds plain values, spans and non-owning pointers only: whatever it points at must outlive the frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "effects/core/fx_math.h"

namespace lw {

// Prepared frames of effect families; each family defines its own type, the core only carries pointers.
struct AG100Field;
struct RoomReactionField;
struct KiroFrame;
struct lightningPlan;     // the modern library's lightning plan for one 1.6-second slot
struct modernBatsFrame;   // the modern library's prepared bats
struct modernCellFrame;   // the modern library's prepared Voronoi cells

// The frame's audio snapshot: levels 0..1 and whether live audio is present.
struct fxAudio {
  double Level = 0, Bass = 0, Mid = 0, High = 0, BeatPulse = 0;
  bool HasAudio = false;
};

struct fxPoint {
  double X = 0, Y = 0;
};

// One room outline of the layout, in surface coordinates.
struct fxOutline {
  std::vector<std::array<double, 2>> Contour;  // (x, y) points; may be empty
  std::string Kind;              // "door", "window", "lamp", ...
  double X0 = 0, V0 = 0, X1 = 0, V1 = 0;
};

// What the live cameras see: each person a list of points in surface coordinates (0..1).
struct fxLive {
  std::span<const std::vector<fxPoint>> People;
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
};

struct fxCtx {
  const AG100Field* AG100 = nullptr;
  const RoomReactionField* RoomReactive325 = nullptr;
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

  std::span<const fxOutline> Layout;  // room outlines
  std::span<const fxOutline> Peers;   // outlines of the other surfaces

  double RoomU = 0, RoomV = 0;  // this pixel's room coordinates, valid when HasRoomUV
  bool HasRoomUV = false;

  std::span<const std::uint8_t> RodurevGPUPix;  // RGBA rows from the GPU; empty when none
  int RodurevGPUW = 0, RodurevGPUH = 0;

  fxLive Live;

  fxDepthFn DepthAt;
  const fxDepthMap* Depth = nullptr;

  fxAudio Audio;
  const lightningPlan* Lightning = nullptr;
  const modernBatsFrame* ModernBats = nullptr;
  const modernCellFrame* ModernCells = nullptr;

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

// Room depth and normal from every source the context offers; unknown gives d 0 and normal (0, 0, 1).
fxDepthSample fxSampleRoomDepthAndNormal(double u, double v, const fxCtx& ctx);

// Whether (u, v) lies inside the outline: its contour when that has three or more points, else its box
// with the ends included (corners in either order). The kind is not looked at.
bool roomOutlineContains321(const fxOutline& o, double u, double v);

}  // namespace lw
