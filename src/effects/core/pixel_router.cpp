#include "effects/core/pixel_router.h"

#include <algorithm>
#include <cmath>

#include "effects/core/fx_depth_look.h"
#include "effects/core/fx_input_limits.h"

namespace lw {
namespace {

constexpr rgb kBlack{0, 0, 0};

// Bad inputs are made harmless once, where a pixel enters the routers.
void sanitize(double& u, double& v, double& t, rgb& c1, rgb& c2, double& speed, double& scale, double& inten,
              double& aspect) {
  u = fxSaneCoord(u);
  v = fxSaneCoord(v);
  t = fxSaneTime(t);
  speed = fxSaneSpeed(speed);
  scale = fxSaneScale(scale);
  inten = fxSaneInten(inten);
  aspect = fxSaneAspect(aspect);
  c1 = fxSaneColour(c1);
  c2 = fxSaneColour(c2);
}

bool has(fxIdTest test, std::string_view id) { return test != nullptr && test(id); }

template <class Plan>
void push(Plan& p, fxRow r) {
  if (p.n < kMaxPlanRows) p.rows[p.n++] = r;
}

const XmasEffectItem* findXmas(const fxFamilies& f, std::string_view id) {
  if (!f.GetXmasEffects || !(id.starts_with("xmas:") || id.starts_with("xmas-"))) return nullptr;
  for (const XmasEffectItem& it : f.GetXmasEffects()) {
    if (it.ID == id && (it.RenderPixel || it.ContextRender)) return &it;
  }
  return nullptr;
}

// Chapter from the ninth character; an id of exactly "demo-av-" plays the first chapter.
int demoChapterOf(const fxFamilies& f, std::string_view id) {
  if (id.size() < 9 || f.demoAVChapters <= 0) return 0;
  auto n = static_cast<std::uint8_t>(static_cast<unsigned char>(id[8]) - static_cast<unsigned char>('0'));
  return std::min<int>(n, f.demoAVChapters - 1);
}

// Kiro rows, shared by both chains (the test id differs).
template <class Plan>
void planKiro(Plan& p, const fxFamilies& f, std::string_view id) {
  if (has(f.kiroMissingID, id) && f.kiroMissingPixel) push(p, fxRow::KiroMissing);
  if (has(f.kiroZeverID, id) && f.kiroSpacePixel) push(p, fxRow::KiroZever);
  if (has(f.kiroMathID, id) && f.kiroSpacePixel) push(p, fxRow::KiroMath);
  if (has(f.kiroSpaceID, id) && f.kiroSpacePixel) push(p, fxRow::KiroSpace);
  if (id == "m-kiro-inkbloom" && f.kiroInkPixel) push(p, fxRow::KiroInk);
  if (has(f.kiroOutlineID, id) && f.kiroOutlinePixel) push(p, fxRow::KiroOutline);
  if (id == "m-kiro-voronoi-storm" && f.kiroVoronoiPixel) push(p, fxRow::KiroVoronoi);
  if (id == "m-kiro-strange-attractor" && f.kiroAttractorPixel) push(p, fxRow::KiroAttractor);
  if (id == "m-kiro-turing-paint" && f.kiroReactionPixel) push(p, fxRow::KiroReaction);
  if (has(f.kiroCellID, id) && f.kiroCellPixel) push(p, fxRow::KiroCell);
}

// Returns true when the row paints; fills out.
bool kiroRow(fxRow r, const fxFamilies& f, const fxCtx& ctx, double u, double v, rgb c1, rgb c2, double inten,
             rgb& out) {
  switch (r) {
    case fxRow::KiroMissing: out = f.kiroMissingPixel(ctx.KiroMissing, u, v, inten); return true;
    case fxRow::KiroZever: out = f.kiroSpacePixel(ctx.KiroZever, u, v, inten); return true;
    case fxRow::KiroMath: out = f.kiroSpacePixel(ctx.KiroMath, u, v, inten); return true;
    case fxRow::KiroSpace: out = f.kiroSpacePixel(ctx.KiroSpace, u, v, inten); return true;
    case fxRow::KiroInk: out = f.kiroInkPixel(ctx.KiroInk, u, v, c1, c2, inten); return true;
    case fxRow::KiroOutline: out = f.kiroOutlinePixel(ctx.KiroOutlines, u, v, c1, c2, inten); return true;
    case fxRow::KiroVoronoi: out = f.kiroVoronoiPixel(ctx.KiroVoronoi, u, v, c1, c2, inten); return true;
    case fxRow::KiroAttractor: out = f.kiroAttractorPixel(ctx.KiroAttractor, u, v, c1, inten); return true;
    case fxRow::KiroReaction: out = f.kiroReactionPixel(ctx.KiroReaction, u, v, c1, c2, inten); return true;
    case fxRow::KiroCell: out = f.kiroCellPixel(ctx.KiroCells, u, v, c1, c2, inten); return true;
    default: return false;
  }
}

rgb xmasPixel(const XmasEffectItem& it, double u, double v, double T, float k, const fxCtx& ctx) {
  fxRGB64 c = it.ContextRender ? it.ContextRender(it, u, v, T, ctx) : it.RenderPixel(it, u, v, T);
  return rgb{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)}.scale(k);
}

bool validIntensity(double inten) { return inten > 0 && std::isfinite(inten); }

}  // namespace

fxPlacement fxPlace(const fxFamilies& fam, std::string_view id, double u, double v, const fxCtx& ctx) {
  if (fam.fxAutoPlaceRoomUVForEffect) return fam.fxAutoPlaceRoomUVForEffect(id, u, v, ctx);
  fxPlacement p;
  p.pu = u;
  p.pv = v;
  return p;
}

std::uint8_t fxPlaceModeFor(const fxFamilies& fam, std::string_view id) {
  return fam.fxRoomPlaceModeOf && fam.fxAutoPlaceRoomUVPlanned ? fam.fxRoomPlaceModeOf(id) : 0;
}

fxPlacement fxPlacePlanned(const fxFamilies& fam, std::uint8_t mode, std::string_view id, double u, double v,
                           const fxCtx& ctx) {
  if (mode != 0 && fam.fxAutoPlaceRoomUVPlanned) return fam.fxAutoPlaceRoomUVPlanned(mode, u, v, ctx);
  return fxPlace(fam, id, u, v, ctx);
}

fxRawPlan fxPlanClkRaw(std::string_view id, const fxFamilies& f, bool modernAlias) {
  fxRawPlan p;
  p.fam = &f;
  p.id = id;
  p.bare = fxStripPrefix(id);
  p.late = p.bare;
  if (modernAlias) {
    std::string_view to = fxModernAlias(p.bare);
    if (!to.empty()) p.late = to;
  }
  p.legacy = fxLegacyKindOf(p.late);

  if (f.botanicalPixel) push(p, fxRow::Botanical);
  if (has(f.isAG100FX, id) && f.sampleAG100Field) push(p, fxRow::AG100Field);
  if (f.recoveredSpatialVisualWithCtx) push(p, fxRow::Spatial);
  if (f.recoveredRTXPixelWithCtx) push(p, fxRow::RTX);
  if (f.RenderRodurevPixelWithCtx) push(p, fxRow::Rodurev);
  if (f.RenderChimeraPixelWithCtx) push(p, fxRow::Chimera);
  if (f.RenderCarbonPixelWithCtx) push(p, fxRow::Carbon);
  if (f.RenderAG100PixelWithCtx) push(p, fxRow::AG100Render);
  if (f.coarenaThumbnailPixel) push(p, fxRow::Coarena);
  if (f.qzPixel) push(p, fxRow::Qz);
  planKiro(p, f, p.bare);
  if (f.ghSurfacePixel) push(p, fxRow::Gh);
  if ((p.xmas = findXmas(f, p.bare))) push(p, fxRow::Xmas);
  if (p.bare.starts_with("demo-av-") && f.demoAVRenderPixel) {
    p.demoChapter = demoChapterOf(f, p.bare);
    push(p, fxRow::DemoAV);
  }
  if (has(f.isDemoShowcase, p.bare) && f.demoShowcasePixel) push(p, fxRow::DemoShowcase);
  if (isPhysFx(p.bare) && f.physFallbackPixel) push(p, fxRow::Phys);
  if (p.late == "m-portal") push(p, fxRow::PortalOcclusion);
  if (p.late.starts_with("m-nb-") && f.fxNebulonPixelLive) push(p, fxRow::Nebulon);
  if (isModern(p.late) && f.fxModernLive) {
    if (f.fxModernResolve) p.modernCode = f.fxModernResolve(p.late);
    push(p, fxRow::Modern);
  }
  push(p, fxRow::Legacy);
  return p;
}

fxClkPlan fxPlanClk(std::string_view id, const fxFamilies& f, bool modernAlias) {
  fxClkPlan p;
  p.raw = fxPlanClkRaw(id, f, modernAlias);
  p.botanical = f.botanicalPixel != nullptr;
  p.ag100 = has(f.isAG100FX, id) && f.sampleAG100Field;
  p.car = p.raw.bare.starts_with("car-");
  p.spatial = f.recoveredSpatialVisualWithCtx != nullptr;
  p.placeId = p.raw.late;
  p.placeMode = fxPlaceModeFor(f, p.placeId);
  return p;
}

fxRoutedPlan fxPlanRouted(std::string_view id, std::uint8_t route, const fxFamilies& f, bool modernAlias) {
  fxRoutedPlan p;
  p.fam = &f;
  p.id = id;
  p.route = route;
  p.placeMode = fxPlaceModeFor(f, id);
  p.botanical = f.botanicalPixel != nullptr;
  p.ag100 = has(f.isAG100FX, id);
  p.car = fxStripPrefix(id).starts_with("car-");
  p.spatial = f.recoveredSpatialVisualWithCtx != nullptr;
  bool chimera = has(f.isChimeraFX, id), carbon = has(f.isCarbonFX, id);
  p.nativeRoom = chimera || carbon;
  p.roomWide = id.starts_with("rodurev-") || chimera || carbon || route == kRouteZovo;
  p.legacy = fxLegacyKindOf(id);

  if (f.recoveredRTXPixelWithCtx) push(p, fxRow::RTX);
  if (id.starts_with("rodurev-") && f.rodurevSampleGPUFrame) push(p, fxRow::RodurevGPU);
  if (f.RenderRodurevPixelWithCtx) push(p, fxRow::Rodurev);
  if (f.RenderChimeraPixelWithCtx) push(p, fxRow::Chimera);
  if (f.RenderCarbonPixelWithCtx) push(p, fxRow::Carbon);
  if (f.RenderAG100PixelWithCtx) push(p, fxRow::AG100Render);
  if (f.coarenaThumbnailPixel) push(p, fxRow::Coarena);
  if (route == kRouteLegacy && fxLegacyID(id)) push(p, fxRow::Legacy);
  planKiro(p, f, id);
  if (f.ghSurfacePixel) push(p, fxRow::Gh);
  if (f.qzPixel) push(p, fxRow::Qz);
  if ((p.xmas = findXmas(f, id))) push(p, fxRow::Xmas);
  if (id.starts_with("demo-av-") && f.demoAVRenderPixel) {
    p.demoChapter = demoChapterOf(f, id);
    push(p, fxRow::DemoAV);
  }
  if (has(f.isDemoShowcase, id) && f.demoShowcasePixel) push(p, fxRow::DemoShowcase);
  if (route == kRouteCar) push(p, fxRow::Black);
  if (route == kRouteZovo && f.fxZovoPixelLive) push(p, fxRow::Zovo);
  if (route == kRouteMansion && f.fxMansionPixelLive) push(p, fxRow::Mansion);
  if (route == kRouteRelicrun && f.fxRelicrunPixelLive) push(p, fxRow::Relicrun);
  if (route == kRouteModern) {
    if (f.fxRelicrun2PixelLive) push(p, fxRow::Relicrun2);
    if (f.fxNebulonPixelLive) push(p, fxRow::Nebulon);
    if (id == "m-portal") push(p, fxRow::PortalOcclusion);
    if (id == "m-parkland-world" && f.fxParklandPixelLive) push(p, fxRow::Parkland);
    if (f.fxModernLive) {
      if (f.fxModernResolve) p.modernCode = f.fxModernResolve(id);
      push(p, fxRow::Modern);
    }
  }
  p.raw = fxPlanClkRaw(id, f, modernAlias);
  return p;
}

namespace {

// The chains' bodies, inlined into each other so a pixel's colour is not passed back through every level.
[[gnu::always_inline]] inline rgb rawChain(const fxRawPlan& p, fxClock now, double u, double v, double t, rgb c1,
                                           rgb c2, double speed, double scale, double inten, double aspect,
                                           const fxCtx& ctx) {
  const fxFamilies& f = *p.fam;
  const double T = fxSaneTime(t * speed);
  const float k = static_cast<float>(inten);
  const double scale1 = scale <= 0 ? 1 : scale;
  fxClaim c;
  rgb out;
  for (std::uint8_t i = 0; i < p.n; ++i) {
    const fxRow r = p.rows[i];
    switch (r) {
      case fxRow::Botanical:
        if ((c = f.botanicalPixel(p.id, u, v, inten, ctx)).ok) return c.c;
        break;
      case fxRow::AG100Field:
        if (ctx.AG100) return f.sampleAG100Field(*ctx.AG100, u, v, inten);
        break;
      case fxRow::Spatial:
        if ((c = f.recoveredSpatialVisualWithCtx(p.id, u, v, T, ctx)).ok) return c.c.scale(k);
        break;
      case fxRow::RTX:
        if ((c = f.recoveredRTXPixelWithCtx(p.id, u, v, T, ctx)).ok) return c.c.scale(k);
        break;
      case fxRow::Rodurev:
        if ((c = f.RenderRodurevPixelWithCtx(p.id, u, v, t, speed, scale, inten, ctx)).ok) return c.c;
        break;
      case fxRow::Chimera:
        if ((c = f.RenderChimeraPixelWithCtx(p.id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
        break;
      case fxRow::Carbon:
        if ((c = f.RenderCarbonPixelWithCtx(p.id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
        break;
      case fxRow::AG100Render:
        if ((c = f.RenderAG100PixelWithCtx(p.id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
        break;
      case fxRow::Coarena:
        if ((c = f.coarenaThumbnailPixel(p.id, u, v, T)).ok) return c.c.scale(k);
        break;
      case fxRow::Qz:
        if ((c = f.qzPixel(p.id, u, v, t, c1, c2, speed, scale, inten, aspect)).ok) return c.c;
        break;
      case fxRow::Gh:
        if ((c = f.ghSurfacePixel(p.bare, u, v, T, scale1, inten)).ok) return c.c;
        break;
      case fxRow::Xmas: return xmasPixel(*p.xmas, u, v, T, k, ctx);
      case fxRow::DemoAV: return f.demoAVRenderPixel(p.demoChapter, u, v, T, aspect, ctx);
      case fxRow::DemoShowcase: return f.demoShowcasePixel(u, v, T, c1, c2, 1, scale1, inten, aspect, ctx);
      case fxRow::Phys: return f.physFallbackPixel(p.bare, u, v, T, c1, c2, inten, aspect);
      case fxRow::PortalOcclusion:
        if (fxOccluded(ctx.Layout, u, v)) return kBlack;
        break;
      case fxRow::Nebulon:
        if ((c = f.fxNebulonPixelLive(p.late, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::Modern:
        c = f.fxModernLiveCoded
                ? f.fxModernLiveCoded(p.modernCode, p.late, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)
                : f.fxModernLive(p.late, now, u, v, T, c1, c2, scale1, inten, aspect, ctx);
        if (c.ok) return c.c;
        break;
      case fxRow::Legacy: return fxLegacyPixelKind(p.legacy, u, v, T, c1, c2, scale1, inten, aspect, ctx);
      default:
        if (kiroRow(r, f, ctx, u, v, c1, c2, inten, out)) return out;
        break;
    }
  }
  return fxLegacyPixelKind(p.legacy, u, v, T, c1, c2, scale1, inten, aspect, ctx);
}

}  // namespace

rgb fxPixelClkCtxRawPlanned(const fxRawPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                            double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  if (!fxInputsWithinLimits(u, v, t, c1, c2, speed, scale, inten, aspect)) [[unlikely]] {
    sanitize(u, v, t, c1, c2, speed, scale, inten, aspect);
  }
  return rawChain(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelClkCtxPlanned(const fxClkPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                         double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  if (!fxInputsWithinLimits(u, v, t, c1, c2, speed, scale, inten, aspect)) [[unlikely]] {
    sanitize(u, v, t, c1, c2, speed, scale, inten, aspect);
  }
  const fxFamilies& f = *p.raw.fam;
  const double T = fxSaneTime(t * speed);
  fxClaim c;
  if (p.botanical && (c = f.botanicalPixel(p.raw.id, u, v, inten, ctx)).ok) return c.c;
  if (p.ag100 && ctx.AG100) return f.sampleAG100Field(*ctx.AG100, u, v, inten);
  if (p.car) return kBlack;
  if (p.spatial && (c = f.recoveredSpatialVisualWithCtx(p.raw.id, u, v, T, ctx)).ok) {
    return c.c.scale(static_cast<float>(inten));
  }
  fxPlacement pl = fxPlacePlanned(f, p.placeMode, p.placeId, u, v, ctx);
  double pu = pl.pu, pv = pl.pv;
  if (ctx.RoomReactive325) pu = u, pv = v;
  rgb out = rawChain(p.raw, now, pu, pv, t, c1, c2, speed, scale, inten, aspect, ctx);
  if ((pl.finish || ctx.RoomReactive325) && f.fxEnhanceAllEffectsWithRoomDepthCtx) {
    out = f.fxEnhanceAllEffectsWithRoomDepthCtx(pl.flag1, pl.flag2, out, pu, pv, T, pl.depth, pl.nx, pl.ny, pl.nz,
                                                pl.edge, ctx);
  }
  return out;
}

namespace {

[[gnu::always_inline]] inline rgb innerChain(const fxRoutedPlan& p, fxClock now, double u, double v, double t,
                                             rgb c1, rgb c2, double speed, double scale, double inten,
                                             double aspect, const fxCtx& ctx) {
  const fxFamilies& f = *p.fam;
  const double T = fxSaneTime(t * speed);
  const float k = static_cast<float>(inten);
  const double scale1 = scale <= 0 ? 1 : scale;
  fxClaim c;
  rgb out;
  for (std::uint8_t i = 0; i < p.n; ++i) {
    const fxRow r = p.rows[i];
    switch (r) {
      case fxRow::RTX:
        if ((c = f.recoveredRTXPixelWithCtx(p.id, u, v, T, ctx)).ok) return c.c.scale(k);
        break;
      case fxRow::RodurevGPU:
        if (!ctx.RodurevGPUPix.empty()) {
          return f.rodurevSampleGPUFrame(ctx.RodurevGPUPix, ctx.RodurevGPUW, ctx.RodurevGPUH, u, v);
        }
        break;
      case fxRow::Rodurev:
        if ((c = f.RenderRodurevPixelWithCtx(p.id, u, v, t, speed, scale, inten, ctx)).ok) return c.c;
        break;
      case fxRow::Chimera:
        if ((c = f.RenderChimeraPixelWithCtx(p.id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
        break;
      case fxRow::Carbon:
        if ((c = f.RenderCarbonPixelWithCtx(p.id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
        break;
      case fxRow::AG100Render:
        if ((c = f.RenderAG100PixelWithCtx(p.id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
        break;
      case fxRow::Coarena:
        if ((c = f.coarenaThumbnailPixel(p.id, u, v, T)).ok) return c.c.scale(k);
        break;
      case fxRow::Legacy: return fxLegacyPixelKind(p.legacy, u, v, T, c1, c2, scale1, inten, aspect, ctx);
      case fxRow::Gh:
        if ((c = f.ghSurfacePixel(p.id, u, v, T, scale1, inten)).ok) return c.c;
        break;
      case fxRow::Qz:
        if ((c = f.qzPixel(p.id, u, v, t, c1, c2, speed, scale1, inten, aspect)).ok) return c.c;
        break;
      case fxRow::Xmas: return xmasPixel(*p.xmas, u, v, T, k, ctx);
      case fxRow::DemoAV: return f.demoAVRenderPixel(p.demoChapter, u, v, T, aspect, ctx);
      case fxRow::DemoShowcase: return f.demoShowcasePixel(u, v, T, c1, c2, speed, scale1, inten, aspect, ctx);
      case fxRow::Black: return kBlack;
      case fxRow::Zovo:
        if ((c = f.fxZovoPixelLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::Mansion:
        if ((c = f.fxMansionPixelLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::Relicrun:
        if ((c = f.fxRelicrunPixelLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::Relicrun2:
        if ((c = f.fxRelicrun2PixelLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::Nebulon:
        if ((c = f.fxNebulonPixelLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::PortalOcclusion:
        if (fxOccluded(ctx.Layout, u, v)) return kBlack;
        break;
      case fxRow::Parkland:
        if ((c = f.fxParklandPixelLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)).ok) return c.c;
        break;
      case fxRow::Modern:
        c = f.fxModernLiveCoded
                ? f.fxModernLiveCoded(p.modernCode, p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx)
                : f.fxModernLive(p.id, now, u, v, T, c1, c2, scale1, inten, aspect, ctx);
        if (c.ok) return c.c;
        break;
      default:
        if (kiroRow(r, f, ctx, u, v, c1, c2, inten, out)) return out;
        break;
    }
  }
  return rawChain(p.raw, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

}  // namespace

rgb fxPixelRoutedInnerPlanned(const fxRoutedPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                              double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  if (!fxInputsWithinLimits(u, v, t, c1, c2, speed, scale, inten, aspect)) [[unlikely]] {
    sanitize(u, v, t, c1, c2, speed, scale, inten, aspect);
  }
  return innerChain(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelRoutedPlanned(const fxRoutedPlan& p, fxClock now, double u, double v, double t, rgb c1, rgb c2,
                         double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  if (!fxInputsWithinLimits(u, v, t, c1, c2, speed, scale, inten, aspect)) [[unlikely]] {
    sanitize(u, v, t, c1, c2, speed, scale, inten, aspect);
  }
  const fxFamilies& f = *p.fam;
  const double T = fxSaneTime(t * speed);
  fxClaim c;
  if (p.botanical && (c = f.botanicalPixel(p.id, u, v, inten, ctx)).ok) return c.c;
  if (p.ag100) {
    if (!validIntensity(inten)) return kBlack;
    if (ctx.AG100 && f.sampleAG100Field) return f.sampleAG100Field(*ctx.AG100, u, v, inten);
  }
  if (p.car) return kBlack;
  if (p.spatial && (c = f.recoveredSpatialVisualWithCtx(p.id, u, v, T, ctx)).ok) {
    return c.c.scale(static_cast<float>(inten));
  }
  if (p.nativeRoom && ctx.HasRoomUV) {
    return innerChain(p, now, clamp01(ctx.RoomU), clamp01(ctx.RoomV), t, c1, c2, speed, scale, inten, aspect, ctx);
  }
  if (p.roomWide && ctx.HasRoomUV) {
    u = clamp01(ctx.RoomU);
    v = clamp01(ctx.RoomV);
  }
  fxPlacement pl = fxPlacePlanned(f, p.placeMode, p.id, u, v, ctx);
  double pu = pl.pu, pv = pl.pv;
  if (ctx.RoomReactive325) pu = u, pv = v;
  rgb out = innerChain(p, now, pu, pv, t, c1, c2, speed, scale, inten, aspect, ctx);
  if (p.route == kRouteZovo && f.zovoZeziRoomEnhance) out = f.zovoZeziRoomEnhance(out, pu, pv, T, c1, c2, ctx);
  if ((pl.finish || ctx.RoomReactive325) && f.fxEnhanceAllEffectsWithRoomDepthCtx) {
    out = f.fxEnhanceAllEffectsWithRoomDepthCtx(pl.flag1, pl.flag2, out, pu, pv, T, pl.depth, pl.nx, pl.ny, pl.nz,
                                                pl.edge, ctx);
  }
  return out;
}

rgb fxPixelRouted(std::string_view id, std::uint8_t route, fxClock now, double u, double v, double t, rgb c1,
                  rgb c2, double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  const fxRoutedPlan p = fxPlanRouted(id, route, fxFamilyRegistry(), fxModernAliasOn());
  return fxPixelRoutedPlanned(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelClkCtxRaw(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                     double scale, double inten, double aspect, const fxCtx& ctx) {
  const fxRawPlan p = fxPlanClkRaw(id, fxFamilyRegistry(), fxModernAliasOn());
  return fxPixelClkCtxRawPlanned(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelClkCtx(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                  double scale, double inten, double aspect, const fxCtx& ctx) {
  const fxClkPlan p = fxPlanClk(id, fxFamilyRegistry(), fxModernAliasOn());
  return fxPixelClkCtxPlanned(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelClk(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
               double scale, double inten, double aspect) {
  const fxCtx empty{};
  return fxPixelClkCtx(id, now, u, v, t, c1, c2, speed, scale, inten, aspect, empty);
}

fxFamilies& fxFamilyRegistry() {
  static fxFamilies registry;
  return registry;
}

}  // namespace lw
