// The slots through which the pixel routers reach the effect families. The routers live below the families,
// so each family fills its slots once at start-up (from the application's ordered registration list) before
// any frame renders; the slots are plain function pointers and are only read afterwards. An empty slot is a
// family that is not part of this build: the routers skip its rows and the pixel goes on down the chain.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_family_info.h"
#include "effects/core/fx_math.h"

namespace lw {

// A family's answer for one pixel: its colour, and whether it paints this id at all.
struct fxClaim {
  rgb c;
  bool ok = false;
};

using fxIdTest = bool (*)(std::string_view id);

// Three 64-bit channels, as the Christmas effects paint them.
using fxRGB64 = RgbD;

struct XmasEffectItem {
  std::string_view ID;
  fxRGB64 (*RenderPixel)(const XmasEffectItem& self, double u, double v, double T) = nullptr;
  fxRGB64 (*ContextRender)(const XmasEffectItem& self, double u, double v, double T, const fxCtx& ctx) = nullptr;
  const void* data = nullptr;  // the effect's own parameters
};

// Result of the room placement: placed coordinates, five room measures and three flags (the first two go to
// the finishing pass, the third asks for it).
struct fxPlacement {
  double pu = 0, pv = 0;
  double depth = 0, nx = 0, ny = 0, nz = 1, edge = 0;
  bool flag1 = false, flag2 = false, finish = false;
};

// (id, now, u, v, T, c1, c2, scale, inten, aspect, ctx)
using fxLiveFn = fxClaim (*)(std::string_view, fxClock, double, double, double, rgb, rgb, double, double, double,
                             const fxCtx&);
// (id, u, v, t, speed, scale, inten, c1, c2, ctx)
using fxEngineFn = fxClaim (*)(std::string_view, double, double, double, double, double, double, rgb, rgb,
                               const fxCtx&);
// (id, u, v, T, ctx)
using fxStudyFn = fxClaim (*)(std::string_view, double, double, double, const fxCtx&);
// (frame, u, v, inten)
using fxKiroFn = rgb (*)(const KiroFrame*, double, double, double);
// (frame, u, v, c1, c2, inten)
using fxKiroColourFn = rgb (*)(const KiroFrame*, double, double, rgb, rgb, double);

struct fxFamilies {
  // Families written against the descriptor, in registration order. The routers offer an id to them after
  // the showcase demos and before the route's own families.
  FamilyList families;

  // Live-camera sensing: the botanical silhouette.
  fxClaim (*botanicalPixel)(std::string_view id, double u, double v, double inten, const fxCtx& ctx) = nullptr;
  fxIdTest isBotanicalFX = nullptr;

  // Antigravity hundred effects.
  fxIdTest isAG100FX = nullptr;
  rgb (*sampleAG100Field)(const AG100Field& field, double u, double v, double inten) = nullptr;
  fxEngineFn RenderAG100PixelWithCtx = nullptr;

  // Zever effects.
  fxStudyFn recoveredSpatialVisualWithCtx = nullptr;

  // Zodiru and Dedorud room engines.
  fxIdTest isCarbonFX = nullptr;
  fxIdTest isChimeraFX = nullptr;
  fxEngineFn RenderChimeraPixelWithCtx = nullptr;
  fxEngineFn RenderCarbonPixelWithCtx = nullptr;
  // The room bundle the Zodiru engine packs for a context (thumbnails prepare it once per picture).
  std::shared_ptr<const carbonRoomBundle> (*carbonPackRoomBundle)(const fxCtx& ctx) = nullptr;

  // Effect studies.
  fxStudyFn recoveredRTXPixelWithCtx = nullptr;
  fxClaim (*coarenaThumbnailPixel)(std::string_view id, double u, double v, double T) = nullptr;
  fxClaim (*qzPixel)(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double speed, double scale,
                     double inten, double aspect) = nullptr;

  // Late depth studies ("rodurev-").
  rgb (*rodurevSampleGPUFrame)(std::span<const std::uint8_t> rgba, int w, int h, double u, double v) = nullptr;
  fxClaim (*RenderRodurevPixelWithCtx)(std::string_view id, double u, double v, double t, double speed,
                                       double scale, double inten, const fxCtx& ctx) = nullptr;

  // Kiro pixel effects.
  fxIdTest kiroMissingID = nullptr, kiroZeverID = nullptr, kiroMathID = nullptr, kiroSpaceID = nullptr,
           kiroOutlineID = nullptr, kiroCellID = nullptr;
  fxKiroFn kiroMissingPixel = nullptr;
  fxKiroFn kiroSpacePixel = nullptr;
  fxKiroColourFn kiroInkPixel = nullptr, kiroOutlinePixel = nullptr, kiroVoronoiPixel = nullptr,
                 kiroReactionPixel = nullptr, kiroCellPixel = nullptr;
  rgb (*kiroAttractorPixel)(const KiroFrame* frame, double u, double v, rgb c1, double inten) = nullptr;

  // Nebulon and Grillhouse packs.
  fxClaim (*ghSurfacePixel)(std::string_view id, double u, double v, double T, double scale, double inten) = nullptr;
  fxLiveFn fxNebulonPixelLive = nullptr;

  // Christmas and mansion packs.
  std::span<const XmasEffectItem> (*GetXmasEffects)() = nullptr;
  fxLiveFn fxMansionPixelLive = nullptr;

  // Showcase demos.
  rgb (*demoAVRenderPixel)(int chapter, double u, double v, double T, double aspect, const fxCtx& ctx) = nullptr;
  int demoAVChapters = 5;
  fxIdTest isDemoShowcase = nullptr;
  rgb (*demoShowcasePixel)(double u, double v, double T, rgb c1, rgb c2, double speed, double scale, double inten,
                           double aspect, const fxCtx& ctx) = nullptr;

  // Zovo ideas.
  fxLiveFn fxZovoPixelLive = nullptr;
  rgb (*zovoZeziRoomEnhance)(rgb c, double u, double v, double T, rgb c1, rgb c2, const fxCtx& ctx) = nullptr;

  // Relicrun packs, the theme-park world and the modern library.
  fxLiveFn fxRelicrunPixelLive = nullptr;
  fxLiveFn fxRelicrun2PixelLive = nullptr;
  fxLiveFn fxParklandPixelLive = nullptr;
  fxLiveFn fxModernLive = nullptr;
  // The modern front's planned form: an id resolved once per plan to a code, painted per pixel without
  // looking at the id's text again. When set, the routers use it in place of fxModernLive.
  std::uint32_t (*fxModernResolve)(std::string_view id) = nullptr;
  fxClaim (*fxModernLiveCoded)(std::uint32_t code, std::string_view id, fxClock now, double u, double v, double T,
                               rgb c1, rgb c2, double scale, double inten, double aspect, const fxCtx& ctx) = nullptr;
  // Its span form on a code (in.t the effect time, in.scale already made positive): paints the whole run and
  // answers true when the effect has a span kernel, which claims every pixel and reads no pixel's room
  // position; false leaves the run to the per-pixel calls.
  bool (*fxModernSpan)(std::uint32_t code, const SpanIn& in, const fxCtx& ctx, rgb* out) = nullptr;

  // Physics engine: the stand-alone look where no simulation runs.
  rgb (*physFallbackPixel)(std::string_view id, double u, double v, double T, rgb c1, rgb c2, double inten,
                           double aspect) = nullptr;

  // 3D wrap: the table's surface normal at a surface coordinate (not normalised), and whether it has one.
  bool (*t3NormalAtUV)(const T3LUT& table, double u, double v, double (&n)[3]) = nullptr;

  // Room placement and finishing passes. Without them placement leaves (u, v) alone and asks for no pass.
  fxPlacement (*fxAutoPlaceRoomUVForEffect)(std::string_view id, double u, double v, const fxCtx& ctx) = nullptr;
  // The placement's planned form: what it needs of the id, resolved once per plan to a code, and the
  // placement on that code. Used only when both are set.
  std::uint8_t (*fxRoomPlaceModeOf)(std::string_view id) = nullptr;
  fxPlacement (*fxAutoPlaceRoomUVPlanned)(std::uint8_t mode, double u, double v, const fxCtx& ctx) = nullptr;
  // Whether the planned placement leaves every pixel of a surface where it is and asks for no finishing
  // pass under this context (so a span painter can skip it). Empty: never assumed.
  bool (*fxPlaceIsNeutral)(std::uint8_t mode, const fxCtx& ctx) = nullptr;
  rgb (*fxEnhanceAllEffectsWithRoomDepthCtx)(bool flag1, bool flag2, rgb c, double u, double v, double T,
                                             double depth, double nx, double ny, double nz, double edge,
                                             const fxCtx& ctx) = nullptr;
};

// The process-wide registry: families write it at start-up, before the first frame; read-only afterwards.
fxFamilies& fxFamilyRegistry();

// Room placement through the registry, or the neutral placement when none is registered.
fxPlacement fxPlace(const fxFamilies& fam, std::string_view id, double u, double v, const fxCtx& ctx);
// The placement's code for an id (0 when the registry has no planned form), and the placement on a code that
// fxPlaceModeFor gave for id with the same registry.
std::uint8_t fxPlaceModeFor(const fxFamilies& fam, std::string_view id);
fxPlacement fxPlacePlanned(const fxFamilies& fam, std::uint8_t mode, std::string_view id, double u, double v,
                           const fxCtx& ctx);

}  // namespace lw
