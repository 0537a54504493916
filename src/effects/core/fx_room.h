// Room-aware placement and shading shared by the per-pixel effects: where an effect pixel is sampled
// (depth parallax and a pull toward the object under it) and how the room then shapes its colour (depth
// lighting, object edges, or the per-surface room relief field). All of it reads the frame's effect
// context only and never allocates; missing inputs give the neutral answer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_families.h"
#include "effects/core/fx_math.h"

namespace lw {

// The per-surface room relief field: W x H cells in row order; N holds three values per cell.
struct RoomReactionField {
  int W = 0, H = 0;
  std::span<const float> Z, N, Edge, Crease, AO;
};

struct fxRoomPlacement {
  bool InObject = false, HasDepth = false, Apply = false;
  double U = 0, V = 0;
  double Depth = 0, NX = 0, NY = 0, NZ = 1;
  double EdgeDist = 1;
};

// Not empty after trimming and not (any case) "wall", "ceiling", "floor", "unclassified" or "unknown".
bool fxIsPhysicalObjectKind(std::string_view kind);
// Whether the effect (after one leading "fx:") lays itself out by its own layout coordinates.
bool fxHasNativeLayoutCoords(std::string_view id);
// Whether the knowledge can answer: a positive grid with a full height or normal list, else any card.
bool fxHasValidKnow(const objiqKnow* know);
// Whether the context holds any room information the placement can use.
bool fxHasRoomContext(const fxCtx& ctx);

// The smallest object box containing a point, and the distance to the nearest box edge.
struct fxBoxSearch {
  bool found = false;
  double bestArea = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double minEdge = 1e9;
};
void fxAutoPlaceCheckBox(fxBoxSearch& s, double u, double v, double x0, double y0, double x1, double y1);

// What the placement needs of an effect id: never placed ("solid"), its own layout coordinates (depth
// parallax only), or the full placement. Resolved once per plan.
enum class fxPlaceMode : std::uint8_t { Never = 1, Native, Auto };
fxPlaceMode fxPlaceModeOf(std::string_view id);
fxRoomPlacement fxAutoPlaceRoomUVMode(fxPlaceMode mode, double u, double v, const fxCtx& ctx);

fxRoomPlacement fxAutoPlaceRoomUV(double u, double v, const fxCtx& ctx);
fxRoomPlacement fxAutoPlaceRoomUVForEffect(std::string_view id, double u, double v, const fxCtx& ctx);

double fxFastExpNeg(double x);  // ~exp(-x): 1 at x <= 0, 0 from 12
double fxFastPow16(double x);   // x^16 on 0..1
double fxGGXSpecular(double nx, double ny, double nz, double roughness);

rgb fxEnhanceAllEffectsWithRoomDepth(bool inObject, bool hasDepth, rgb c, double u, double v, double t,
                                     double depth, double nx, double ny, double nz, double edge);
rgb fxRoomReaction325(rgb c, double u, double v, double t, const fxCtx& ctx);
rgb fxEnhanceAllEffectsWithRoomDepthCtx(bool inObject, bool hasDepth, rgb c, double u, double v, double t,
                                        double depth, double nx, double ny, double nz, double edge,
                                        const fxCtx& ctx);

// Puts the placement and the room shading into the routers' slots.
void fxRegisterRoomPasses(fxFamilies& fam);

}  // namespace lw
