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

// The span's constants as a chain row sees them.
SpanIn spanConsts(fxClock now, double t, double speed, double scale, double inten, double aspect, rgb c1, rgb c2) {
  SpanIn in;
  in.clock = t;
  in.t = fxSaneTime(t * speed);
  in.speed = speed;
  in.scale = scale;
  in.inten = inten;
  in.aspect = aspect;
  in.c1 = c1;
  in.c2 = c2;
  in.now = now;
  return in;
}

// A descriptor family's row for one pixel: a span of one.
rgb familyPixel(const fxFamilyPick& fp, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                double scale, double inten, double aspect, const fxCtx& ctx) {
  SpanIn in = spanConsts(now, t, speed, scale, inten, aspect, c1, c2);
  in.u = &u;
  in.v = &v;
  if (ctx.HasRoomUV) in.roomU = &ctx.RoomU, in.roomV = &ctx.RoomV;
  in.n = 1;
  rgb out;
  fp.info->shadeSpan(fp.code, in, fp.state, ctx, &out);
  return out;
}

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
  if ((p.family.info = f.families.claimer(p.late, p.family.code))) push(p, fxRow::Family);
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
  if ((p.family.info = f.families.claimer(id, p.family.code))) push(p, fxRow::Family);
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
                                           const fxCtx& ctx, std::uint8_t from = 0) {
  const fxFamilies& f = *p.fam;
  const double T = fxSaneTime(t * speed);
  const float k = static_cast<float>(inten);
  const double scale1 = scale <= 0 ? 1 : scale;
  fxClaim c;
  rgb out;
  for (std::uint8_t i = from; i < p.n; ++i) {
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
      case fxRow::Family: return familyPixel(p.family, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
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
                                             double aspect, const fxCtx& ctx, std::uint8_t from = 0) {
  const fxFamilies& f = *p.fam;
  const double T = fxSaneTime(t * speed);
  const float k = static_cast<float>(inten);
  const double scale1 = scale <= 0 ? 1 : scale;
  fxClaim c;
  rgb out;
  for (std::uint8_t i = from; i < p.n; ++i) {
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
      case fxRow::Family: return familyPixel(p.family, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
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

namespace {

// The span painter. What a row needs of the context or the plan is decided once per span; a row that may
// decline single pixels hands the rest of the chain to the per-pixel form, pixel by pixel.
void fill(rgb* out, int n, rgb c) {
  for (int i = 0; i < n; ++i) out[i] = c;
}

void setRoom(fxCtx& ctx, const SpanIn& in, int i) {
  if (in.roomU) ctx.RoomU = in.roomU[i];
  if (in.roomV) ctx.RoomV = in.roomV[i];
}

// The rows every chain shares that paint each pixel of a span; false when r is none of them.
template <class Plan>
bool commonSpanRow(fxRow r, const Plan& p, const SpanIn& in, const double* u, const double* v, double showcaseSpeed,
                   const fxCtx& ctx, rgb* out) {
  const fxFamilies& f = *p.fam;
  const int n = in.n;
  const double T = in.t, scale1 = in.scale <= 0 ? 1 : in.scale;
  switch (r) {
    case fxRow::Legacy:
      fxLegacySpan(p.legacy, u, v, n, T, in.c1, in.c2, scale1, in.inten, in.aspect, ctx, out);
      return true;
    case fxRow::Xmas:
      for (int i = 0; i < n; ++i) out[i] = xmasPixel(*p.xmas, u[i], v[i], T, static_cast<float>(in.inten), ctx);
      return true;
    case fxRow::DemoAV:
      for (int i = 0; i < n; ++i) out[i] = f.demoAVRenderPixel(p.demoChapter, u[i], v[i], T, in.aspect, ctx);
      return true;
    case fxRow::DemoShowcase:
      for (int i = 0; i < n; ++i) {
        out[i] = f.demoShowcasePixel(u[i], v[i], T, in.c1, in.c2, showcaseSpeed, scale1, in.inten, in.aspect, ctx);
      }
      return true;
    case fxRow::Family: {
      SpanIn at = in;
      at.u = u;
      at.v = v;
      p.family.info->shadeSpan(p.family.code, at, p.family.state, ctx, out);
      return true;
    }
    case fxRow::Modern: {
      if (!f.fxModernSpan || !f.fxModernLiveCoded) return false;
      SpanIn at = in;
      at.u = u;
      at.v = v;
      at.scale = scale1;
      return f.fxModernSpan(p.modernCode, at, ctx, out);
    }
    default:
      if (r < fxRow::KiroMissing || r > fxRow::KiroCell) return false;
      for (int i = 0; i < n; ++i) kiroRow(r, f, ctx, u[i], v[i], in.c1, in.c2, in.inten, out[i]);
      return true;
  }
}

void rawSpan(const fxRawPlan& p, const SpanIn& in, const double* u, const double* v, fxCtx& ctx, rgb* out) {
  const fxFamilies& f = *p.fam;
  for (std::uint8_t k = 0; k < p.n; ++k) {
    const fxRow r = p.rows[k];
    if (r == fxRow::AG100Field) {
      if (!ctx.AG100) continue;
      for (int i = 0; i < in.n; ++i) out[i] = f.sampleAG100Field(*ctx.AG100, u[i], v[i], in.inten);
      return;
    }
    if (r == fxRow::Phys) {
      for (int i = 0; i < in.n; ++i) {
        out[i] = f.physFallbackPixel(p.bare, u[i], v[i], in.t, in.c1, in.c2, in.inten, in.aspect);
      }
      return;
    }
    if (commonSpanRow(r, p, in, u, v, 1, ctx, out)) return;
    for (int i = 0; i < in.n; ++i) {
      setRoom(ctx, in, i);
      out[i] = rawChain(p, in.now, u[i], v[i], in.clock, in.c1, in.c2, in.speed, in.scale, in.inten, in.aspect, ctx, k);
    }
    return;
  }
  commonSpanRow(fxRow::Legacy, p, in, u, v, 1, ctx, out);
}

void innerSpan(const fxRoutedPlan& p, const SpanIn& in, const double* u, const double* v, fxCtx& ctx, rgb* out) {
  const fxFamilies& f = *p.fam;
  for (std::uint8_t k = 0; k < p.n; ++k) {
    const fxRow r = p.rows[k];
    if (r == fxRow::RodurevGPU) {
      if (ctx.RodurevGPUPix.empty()) continue;
      for (int i = 0; i < in.n; ++i) {
        out[i] = f.rodurevSampleGPUFrame(ctx.RodurevGPUPix, ctx.RodurevGPUW, ctx.RodurevGPUH, u[i], v[i]);
      }
      return;
    }
    if (r == fxRow::Black) return fill(out, in.n, kBlack);
    if (commonSpanRow(r, p, in, u, v, in.speed, ctx, out)) return;
    for (int i = 0; i < in.n; ++i) {
      setRoom(ctx, in, i);
      out[i] = innerChain(p, in.now, u[i], v[i], in.clock, in.c1, in.c2, in.speed, in.scale, in.inten, in.aspect,
                          ctx, k);
    }
    return;
  }
  rawSpan(p.raw, in, u, v, ctx, out);
}

// Whether the room placement leaves every pixel where it is under this context, with no finishing pass.
bool placementNeutral(const fxFamilies& f, std::uint8_t mode, const fxCtx& ctx) {
  if (mode != 0 && f.fxAutoPlaceRoomUVPlanned) return f.fxPlaceIsNeutral && f.fxPlaceIsNeutral(mode, ctx);
  return !f.fxAutoPlaceRoomUVForEffect;
}

constexpr int kChunk = 256;

// A span whose inputs are within the limits.
void routedSpan(const fxRoutedPlan& p, const SpanIn& in, fxCtx& ctx, rgb* out) {
  const fxFamilies& f = *p.fam;
  const int n = in.n;
  auto perPixel = [&] {
    for (int i = 0; i < n; ++i) {
      setRoom(ctx, in, i);
      out[i] = fxPixelRoutedPlanned(p, in.now, in.u[i], in.v[i], in.clock, in.c1, in.c2, in.speed, in.scale,
                                    in.inten, in.aspect, ctx);
    }
  };
  if (p.botanical) return perPixel();
  if (p.ag100) {
    if (!validIntensity(in.inten)) return fill(out, n, kBlack);
    if (ctx.AG100 && f.sampleAG100Field) {
      for (int i = 0; i < n; ++i) out[i] = f.sampleAG100Field(*ctx.AG100, in.u[i], in.v[i], in.inten);
      return;
    }
  }
  if (p.car) return fill(out, n, kBlack);
  if (p.spatial || ((p.nativeRoom || p.roomWide) && ctx.HasRoomUV) || ctx.RoomReactive325 ||
      (p.route == kRouteZovo && f.zovoZeziRoomEnhance)) {
    return perPixel();
  }
  if (placementNeutral(f, p.placeMode, ctx)) return innerSpan(p, in, in.u, in.v, ctx, out);
  // Placed pixels: the chain runs span-wise on the placed coordinates unless a pixel asks for the finishing
  // pass, which the per-pixel form then does.
  double pu[kChunk], pv[kChunk];
  for (int s = 0; s < n; s += kChunk) {
    SpanIn part = in;
    part.n = std::min(kChunk, n - s);
    part.u = in.u + s, part.v = in.v + s;
    if (in.roomU) part.roomU = in.roomU + s;
    if (in.roomV) part.roomV = in.roomV + s;
    bool finish = false;
    for (int i = 0; i < part.n; ++i) {
      setRoom(ctx, part, i);
      const fxPlacement pl = fxPlacePlanned(f, p.placeMode, p.id, part.u[i], part.v[i], ctx);
      pu[i] = pl.pu, pv[i] = pl.pv;
      finish = finish || pl.finish;
    }
    if (finish) {
      for (int i = 0; i < part.n; ++i) {
        setRoom(ctx, part, i);
        out[s + i] = fxPixelRoutedPlanned(p, in.now, part.u[i], part.v[i], in.clock, in.c1, in.c2, in.speed,
                                          in.scale, in.inten, in.aspect, ctx);
      }
    } else {
      innerSpan(p, part, pu, pv, ctx, out + s);
    }
  }
}

}  // namespace

void fxShadeRoutedSpan(const fxRoutedPlan& p, const SpanIn& span, fxCtx& local, rgb* out) {
  // The constants are limited once; coordinates only where one of them is out of its limits.
  SpanIn in = span;
  if (!fxInputsWithinLimits(0, 0, in.clock, in.c1, in.c2, in.speed, in.scale, in.inten, in.aspect)) [[unlikely]] {
    double u = 0, v = 0;
    sanitize(u, v, in.clock, in.c1, in.c2, in.speed, in.scale, in.inten, in.aspect);
  }
  in.t = fxSaneTime(in.clock * in.speed);
  bool sane = true;
  for (int i = 0; i < in.n; ++i) {
    sane &= (std::fabs(in.u[i]) <= kFxCoordLimit) & (std::fabs(in.v[i]) <= kFxCoordLimit);
  }
  if (sane) [[likely]] return routedSpan(p, in, local, out);
  double su[kChunk], sv[kChunk];
  for (int s = 0; s < in.n; s += kChunk) {
    SpanIn part = in;
    part.n = std::min(kChunk, in.n - s);
    for (int i = 0; i < part.n; ++i) su[i] = fxSaneCoord(in.u[s + i]), sv[i] = fxSaneCoord(in.v[s + i]);
    part.u = su, part.v = sv;
    if (in.roomU) part.roomU = in.roomU + s;
    if (in.roomV) part.roomV = in.roomV + s;
    routedSpan(p, part, local, out + s);
  }
}

void fxPrepareFamilies(fxRawPlan& p, const FamilySurface& surface, const FamilyFrame& frame, const fxCtx& ctx,
                       FamilyState& keep) {
  keep.reset();
  p.family.state = nullptr;
  if (!p.family.info || !p.family.info->prepare) return;
  FamilySurface s = surface;
  s.id = p.late;
  s.code = p.family.code;
  keep = p.family.info->prepare(s, frame, ctx);
  p.family.state = keep.get();
}

void fxPrepareFamilies(fxRoutedPlan& p, const FamilySurface& surface, const FamilyFrame& frame, const fxCtx& ctx,
                       fxPreparedFamilies& keep) {
  keep.inner.reset();
  p.family.state = nullptr;
  if (p.family.info && p.family.info->prepare) {
    FamilySurface s = surface;
    s.id = p.id;
    s.code = p.family.code;
    keep.inner = p.family.info->prepare(s, frame, ctx);
    p.family.state = keep.inner.get();
  }
  if (p.raw.family.info == p.family.info && p.raw.family.code == p.family.code && p.raw.late == p.id) {
    keep.raw.reset();
    p.raw.family.state = p.family.state;
    return;
  }
  fxPrepareFamilies(p.raw, surface, frame, ctx, keep.raw);
}

namespace {

// The surface and frame the one-off forms prepare a descriptor family with.
FamilySurface oneOffSurface(rgb c1, rgb c2, double speed, double scale, double inten, double aspect) {
  FamilySurface s;
  s.aspect = aspect, s.speed = speed, s.scale = scale, s.inten = inten, s.c1 = c1, s.c2 = c2;
  return s;
}
FamilyFrame oneOffFrame(fxClock now, double t, double speed) { return {t, fxSaneTime(t * speed), now}; }

}  // namespace

rgb fxPixelRouted(std::string_view id, std::uint8_t route, fxClock now, double u, double v, double t, rgb c1,
                  rgb c2, double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  fxRoutedPlan p = fxPlanRouted(id, route, fxFamilyRegistry(), fxModernAliasOn());
  fxPreparedFamilies keep;
  if (p.family.info || p.raw.family.info) {
    fxPrepareFamilies(p, oneOffSurface(c1, c2, speed, scale, inten, aspect), oneOffFrame(now, t, speed), ctx, keep);
  }
  return fxPixelRoutedPlanned(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelClkCtxRaw(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                     double scale, double inten, double aspect, const fxCtx& ctx) {
  fxRawPlan p = fxPlanClkRaw(id, fxFamilyRegistry(), fxModernAliasOn());
  FamilyState keep;
  if (p.family.info) {
    fxPrepareFamilies(p, oneOffSurface(c1, c2, speed, scale, inten, aspect), oneOffFrame(now, t, speed), ctx, keep);
  }
  return fxPixelClkCtxRawPlanned(p, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);
}

rgb fxPixelClkCtx(std::string_view id, fxClock now, double u, double v, double t, rgb c1, rgb c2, double speed,
                  double scale, double inten, double aspect, const fxCtx& ctx) {
  fxClkPlan p = fxPlanClk(id, fxFamilyRegistry(), fxModernAliasOn());
  FamilyState keep;
  if (p.raw.family.info) {
    fxPrepareFamilies(p.raw, oneOffSurface(c1, c2, speed, scale, inten, aspect), oneOffFrame(now, t, speed), ctx,
                      keep);
  }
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
