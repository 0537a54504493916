// The per-pixel routers. Every covered pixel is offered to the effect families in a fixed order and the first
// family that claims the effect id paints it; the chain ends in the legacy painter, so every pixel gets a
// colour.
//
// The id-dependent part of each chain (prefix and membership tests, alias replacement, the Christmas item,
// the demo chapter, the legacy painter) does not change within a frame, so it is worked out once per surface
// and frame into a plan; the per-pixel call then walks only the rows this id can reach, comparing no strings.
// A plan holds views of the id it was made from (and the family registry): keep those alive while using it.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/core/fx_families.h"
#include "effects/core/fx_legacy.h"
#include "effects/core/fx_resolve.h"

namespace lw {

enum class fxRow : std::uint8_t {
  Botanical, AG100Field, Spatial, RTX, RodurevGPU, Rodurev, Chimera, Carbon, AG100Render, Coarena, Qz,
  Legacy, KiroMissing, KiroZever, KiroMath, KiroSpace, KiroInk, KiroOutline, KiroVoronoi, KiroAttractor,
  KiroReaction, KiroCell, Gh, Xmas, DemoAV, DemoShowcase, Phys, Black, Zovo, Mansion, Relicrun, Relicrun2,
  Nebulon, PortalOcclusion, Parkland, Modern, Family,
};

inline constexpr int kMaxPlanRows = 40;

// The descriptor family that claimed a plan's id (its Family row), with the state prepared for the surface.
struct fxFamilyPick {
  const FamilyInfo* info = nullptr;
  std::uint32_t code = 0;
  const void* state = nullptr;  // set by fxPrepareFamilies; null until then
};

// The ordered family rows of the fallback chain for one id.
struct fxRawPlan {
  const fxFamilies* fam = nullptr;
  std::string_view id;     // as received
  std::string_view bare;   // without one leading "fx:"
  std::string_view late;   // bare, through the alias table when the switch was on
  const XmasEffectItem* xmas = nullptr;
  int demoChapter = 0;
  LegacyKind legacy = LegacyKind::Wave;
  std::uint32_t modernCode = 0;  // the modern front's code for `late`
  fxFamilyPick family;           // the descriptor family for `late`
  std::uint8_t n = 0;
  fxRow rows[kMaxPlanRows]{};
};

// The thumbnail/story router for one id: the entry steps, then the fallback chain.
struct fxClkPlan {
  fxRawPlan raw;
  std::string_view placeId;
  std::uint8_t placeMode = 0;  // the room placement's code for placeId
  bool botanical = false, ag100 = false, car = false, spatial = false;
};

// The renderer's router for one resolved id and route code.
struct fxRoutedPlan {
  const fxFamilies* fam = nullptr;
  std::string_view id;
  std::uint8_t route = 0;
  std::uint8_t placeMode = 0;  // the room placement's code for id
  bool botanical = false, ag100 = false, car = false, spatial = false, nativeRoom = false, roomWide = false;
  const XmasEffectItem* xmas = nullptr;
  int demoChapter = 0;
  LegacyKind legacy = LegacyKind::Wave;
  std::uint32_t modernCode = 0;  // the modern front's code for `id`
  fxFamilyPick family;           // the descriptor family for `id`
  std::uint8_t n = 0;
  fxRow rows[kMaxPlanRows]{};
  fxRawPlan raw;  // its last row
};

fxRawPlan fxPlanClkRaw(std::string_view id, const fxFamilies& fam, bool modernAlias);
fxClkPlan fxPlanClk(std::string_view id, const fxFamilies& fam, bool modernAlias);
fxRoutedPlan fxPlanRouted(std::string_view id, std::uint8_t route, const fxFamilies& fam, bool modernAlias);

// Runs the prepare of the plan's descriptor families for a surface and frame (at most one per chain) and
// points the plan at the states; `keep` holds them and must outlive every use of the plan.
struct fxPreparedFamilies {
  FamilyState inner, raw;
};
void fxPrepareFamilies(fxRoutedPlan& p, const FamilySurface& surface, const FamilyFrame& frame, const fxCtx& ctx,
                       fxPreparedFamilies& keep);
void fxPrepareFamilies(fxRawPlan& p, const FamilySurface& surface, const FamilyFrame& frame, const fxCtx& ctx,
                       FamilyState& keep);

rgb fxPixelClkCtxRawPlanned(const fxRawPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                            double speed, double scale, double inten, double aspect, const fxCtx& ctx);
rgb fxPixelClkCtxPlanned(const fxClkPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                         double speed, double scale, double inten, double aspect, const fxCtx& ctx);
rgb fxPixelRoutedInnerPlanned(const fxRoutedPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                              double speed, double scale, double inten, double aspect, const fxCtx& ctx);
rgb fxPixelRoutedPlanned(const fxRoutedPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                         double speed, double scale, double inten, double aspect, const fxCtx& ctx);

// The routed painter for a run of pixels: the same colours as fxPixelRoutedPlanned gives for each pixel of the
// span with the span's constants (clock in in.clock, before speed), and local.RoomU/RoomV set from
// in.roomU/roomV (local.HasRoomUV as the caller set it). What depends only on the plan and the context is
// decided once per span; pixels go to the per-pixel chain only where a family may decline a pixel.
// local's room coordinates are overwritten; nothing else of it is.
void fxShadeRoutedSpan(const fxRoutedPlan& p, const SpanIn& in, fxCtx& local, rgb* out);

// One-off forms with the process-wide registry and alias switch; they plan on every call, so per-pixel
// loops should plan once and use the forms above.
rgb fxPixelRouted(std::string_view id, std::uint8_t route, fxClock now, double u, double v, double t, rgb c1,
                  rgb c2, double speed, double scale, double inten, double aspect, const fxCtx& ctx);
rgb fxPixelClkCtxRaw(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                     double scale, double inten, double aspect, const fxCtx& ctx);
rgb fxPixelClkCtx(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                  double scale, double inten, double aspect, const fxCtx& ctx);
// With an empty context.
rgb fxPixelClk(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
               double scale, double inten, double aspect);

}  // namespace lw
