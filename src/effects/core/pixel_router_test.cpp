// The routers against recording fake families, and the planned (once per surface) path against a literal,
// per-pixel transcription of the routing tables.
#include "effects/core/pixel_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/row_dispatch.h"
#include "effects/core/fx_depth_look.h"

namespace lw {
namespace {

enum Fam {
  kBotanical, kAG100Sample, kAG100Render, kSpatial, kChimera, kCarbon, kRTX, kCoarena, kQz, kRodurevGPU,
  kRodurev, kKiroMissing, kKiroSpace, kKiroInk, kKiroOutline, kKiroVoronoi, kKiroReaction, kKiroCell,
  kKiroAttractor, kGh, kNebulon, kMansion, kDemoAV, kDemoShowcase, kZovo, kZovoEnhance, kRelicrun, kRelicrun2,
  kParkland, kModern, kPhys, kPlace, kEnhance, kXmasPlain, kXmasCtx,
};

const char* const kFamNames[] = {
    "botanical", "ag100-sample", "ag100", "spatial", "chimera", "carbon", "rtx", "coarena", "qz", "rodurev-gpu",
    "rodurev", "kiro-missing", "kiro-space", "kiro-ink", "kiro-outline", "kiro-voronoi", "kiro-reaction",
    "kiro-cell", "kiro-attractor", "gh", "nebulon", "mansion", "demo-av", "demo-showcase", "zovo", "zovo-enhance",
    "relicrun", "relicrun2", "parkland", "modern", "phys", "place", "enhance", "xmas-plain", "xmas-ctx"};

std::vector<std::string> gLog;
std::set<int> gRefuse;      // families that decline every id
bool gPlaceFinish = false;  // placement asks for the finishing pass

void rec(Fam f, std::string_view id, double a, double b, double c = 0, double d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s(%.*s) %.17g %.17g %.17g %.17g", kFamNames[f], static_cast<int>(id.size()),
                id.data(), a, b, c, d);
  gLog.push_back(buf);
}

rgb col(Fam f, double u, double v, double x) {
  return rgb{static_cast<float>(f + 1), static_cast<float>(u * 7 + v), static_cast<float>(x)};
}

// Which ids each claiming family paints.
bool natural(Fam f, std::string_view id) {
  switch (f) {
    case kBotanical: return id == "plant";
    case kSpatial: return id.starts_with("zever-");
    case kRTX: return id.starts_with("rtx:");
    case kRodurev: return id.starts_with("rodurev-");
    case kChimera: return id.starts_with("chimera-");
    case kCarbon: return id.starts_with("carbon-");
    case kAG100Render: return id.starts_with("ag-");
    case kCoarena: return id.starts_with("coarena:");
    case kQz: return id.starts_with("qz-");
    case kGh: return id.starts_with("gh:");
    case kZovo: return id.starts_with("m-new20-") || id == "m-facade-show";
    case kMansion: return id.starts_with("m-mansion-");
    case kRelicrun: return id.starts_with("m-relicrun-");
    case kRelicrun2: return id.starts_with("m-relicrun2-");
    case kNebulon: return id.starts_with("m-nb-");
    case kParkland: return id == "m-parkland-world";
    case kModern: return isModern(id) && id.find("unclaimed") == std::string_view::npos;
    default: return false;
  }
}
fxClaim answer(Fam f, std::string_view id, rgb c) { return {c, natural(f, id) && !gRefuse.count(f)}; }

fxClaim fBotanical(std::string_view id, double u, double v, double inten, const fxCtx&) {
  rec(kBotanical, id, u, v, inten);
  return answer(kBotanical, id, col(kBotanical, u, v, inten));
}
rgb fAG100Sample(const AG100Field&, double u, double v, double inten) {
  rec(kAG100Sample, "", u, v, inten);
  return col(kAG100Sample, u, v, inten);
}
template <Fam F>
fxClaim fEngine(std::string_view id, double u, double v, double t, double speed, double scale, double inten, rgb c1,
                rgb, const fxCtx&) {
  rec(F, id, u, v, t * speed, scale * 100 + inten);
  return answer(F, id, col(F, u, v, scale + c1.r));
}
fxClaim fRodurev(std::string_view id, double u, double v, double t, double speed, double scale, double inten,
                 const fxCtx&) {
  rec(kRodurev, id, u, v, t * speed, scale * 100 + inten);
  return answer(kRodurev, id, col(kRodurev, u, v, scale));
}
template <Fam F>
fxClaim fStudy(std::string_view id, double u, double v, double T, const fxCtx&) {
  rec(F, id, u, v, T);
  return answer(F, id, col(F, u, v, T));
}
fxClaim fCoarena(std::string_view id, double u, double v, double T) {
  rec(kCoarena, id, u, v, T);
  return answer(kCoarena, id, col(kCoarena, u, v, T));
}
fxClaim fQz(std::string_view id, double u, double v, double t, rgb, rgb, double speed, double scale, double inten,
            double aspect) {
  rec(kQz, id, u, v, t * speed, scale * 100 + inten + aspect);
  return answer(kQz, id, col(kQz, u, v, scale));
}
rgb fGPU(std::span<const std::uint8_t> px, int w, int h, double u, double v) {
  rec(kRodurevGPU, "", u, v, static_cast<double>(px.size()), w * 1000 + h);
  return col(kRodurevGPU, u, v, 0);
}
template <Fam F>
rgb fKiro(const KiroFrame* fr, double u, double v, double inten) {
  rec(F, "", u, v, inten, fr != nullptr);
  return fr ? col(F, u, v, inten) : rgb{};
}
template <Fam F>
rgb fKiroC(const KiroFrame* fr, double u, double v, rgb, rgb, double inten) {
  rec(F, "", u, v, inten, fr != nullptr);
  return fr ? col(F, u, v, inten) : rgb{};
}
rgb fKiroAttr(const KiroFrame* fr, double u, double v, rgb, double inten) {
  rec(kKiroAttractor, "", u, v, inten, fr != nullptr);
  return fr ? col(kKiroAttractor, u, v, inten) : rgb{};
}
fxClaim fGh(std::string_view id, double u, double v, double T, double scale, double inten) {
  rec(kGh, id, u, v, T, scale * 100 + inten);
  return answer(kGh, id, col(kGh, u, v, scale));
}
template <Fam F>
fxClaim fLive(std::string_view id, fxClock, double u, double v, double T, rgb, rgb, double scale, double inten,
              double aspect, const fxCtx&) {
  rec(F, id, u, v, T, scale * 100 + inten + aspect);
  return answer(F, id, col(F, u, v, scale));
}
rgb fDemoAV(int chapter, double u, double v, double T, double, const fxCtx&) {
  rec(kDemoAV, "", chapter, u, v, T);
  return col(kDemoAV, u, v, chapter);
}
rgb fDemoShowcase(double u, double v, double T, rgb, rgb, double speed, double scale, double inten, double,
                  const fxCtx&) {
  rec(kDemoShowcase, "", u, v, T, speed * 1000 + scale * 100 + inten);
  return col(kDemoShowcase, u, v, speed);
}
rgb fZovoEnhance(rgb c, double u, double v, double T, rgb, rgb, const fxCtx&) {
  rec(kZovoEnhance, "", u, v, T);
  return rgb{c.r + 100, c.g, c.b};
}
rgb fPhys(std::string_view id, double u, double v, double T, rgb, rgb, double inten, double) {
  rec(kPhys, id, u, v, T, inten);
  return col(kPhys, u, v, T);
}
fxPlacement fPlace(std::string_view id, double u, double v, const fxCtx&) {
  rec(kPlace, id, u, v);
  fxPlacement p;
  p.pu = 0.25 + 0.5 * u;
  p.pv = 0.5 * v;
  p.depth = 0.3;
  p.edge = 0.1;
  p.flag1 = true;
  p.finish = gPlaceFinish;
  return p;
}
rgb fEnhance(bool f1, bool f2, rgb c, double u, double v, double T, double depth, double, double, double, double edge,
             const fxCtx&) {
  rec(kEnhance, "", u, v, T, f1 * 10 + f2 + depth + edge);
  return rgb{c.r + 1000, c.g, c.b};
}
fxRGB64 fXmasPlain(const XmasEffectItem&, double u, double v, double T) {
  rec(kXmasPlain, "", u, v, T);
  return {0.5, u, T};
}
fxRGB64 fXmasCtx(const XmasEffectItem&, double u, double v, double T, const fxCtx&) {
  rec(kXmasCtx, "", u, v, T);
  return {0.25, v, T};
}
const XmasEffectItem kXmas[] = {{"xmas-star", fXmasPlain, nullptr, nullptr},
                                {"xmas:tree", fXmasPlain, fXmasCtx, nullptr}};
std::span<const XmasEffectItem> fXmasList() { return kXmas; }

fxFamilies fullFamilies() {
  fxFamilies f;
  f.botanicalPixel = fBotanical;
  f.isBotanicalFX = [](std::string_view id) { return id == "plant"; };
  f.isAG100FX = [](std::string_view id) { return id.starts_with("ag-"); };
  f.sampleAG100Field = fAG100Sample;
  f.RenderAG100PixelWithCtx = fEngine<kAG100Render>;
  f.recoveredSpatialVisualWithCtx = fStudy<kSpatial>;
  f.isCarbonFX = [](std::string_view id) { return id.starts_with("carbon-"); };
  f.isChimeraFX = [](std::string_view id) { return id.starts_with("chimera-"); };
  f.RenderChimeraPixelWithCtx = fEngine<kChimera>;
  f.RenderCarbonPixelWithCtx = fEngine<kCarbon>;
  f.recoveredRTXPixelWithCtx = fStudy<kRTX>;
  f.coarenaThumbnailPixel = fCoarena;
  f.qzPixel = fQz;
  f.rodurevSampleGPUFrame = fGPU;
  f.RenderRodurevPixelWithCtx = fRodurev;
  f.kiroMissingID = [](std::string_view id) { return id == "m-kiro-ocean-depth"; };
  f.kiroZeverID = [](std::string_view id) { return id == "m-kiro-pulsar-beam"; };
  f.kiroMathID = [](std::string_view id) { return id == "m-kiro-fractal-zoom"; };
  f.kiroSpaceID = [](std::string_view id) { return id == "m-kiro-nebula-birth"; };
  f.kiroOutlineID = [](std::string_view id) { return id == "m-kiro-blueprint-alive"; };
  f.kiroCellID = [](std::string_view id) { return id == "m-kiro-langton-ant"; };
  f.kiroMissingPixel = fKiro<kKiroMissing>;
  f.kiroSpacePixel = fKiro<kKiroSpace>;
  f.kiroInkPixel = fKiroC<kKiroInk>;
  f.kiroOutlinePixel = fKiroC<kKiroOutline>;
  f.kiroVoronoiPixel = fKiroC<kKiroVoronoi>;
  f.kiroReactionPixel = fKiroC<kKiroReaction>;
  f.kiroCellPixel = fKiroC<kKiroCell>;
  f.kiroAttractorPixel = fKiroAttr;
  f.ghSurfacePixel = fGh;
  f.fxNebulonPixelLive = fLive<kNebulon>;
  f.GetXmasEffects = fXmasList;
  f.fxMansionPixelLive = fLive<kMansion>;
  f.demoAVRenderPixel = fDemoAV;
  f.isDemoShowcase = [](std::string_view id) { return id == "demo-showcase"; };
  f.demoShowcasePixel = fDemoShowcase;
  f.fxZovoPixelLive = fLive<kZovo>;
  f.zovoZeziRoomEnhance = fZovoEnhance;
  f.fxRelicrunPixelLive = fLive<kRelicrun>;
  f.fxRelicrun2PixelLive = fLive<kRelicrun2>;
  f.fxParklandPixelLive = fLive<kParkland>;
  f.fxModernLive = fLive<kModern>;
  f.physFallbackPixel = fPhys;
  f.fxAutoPlaceRoomUVForEffect = fPlace;
  f.fxEnhanceAllEffectsWithRoomDepthCtx = fEnhance;
  return f;
}

// ---------------------------------------------------------------------------------------------------------
// Literal transcription of the routing tables: every test is made per pixel, in table order.

constexpr rgb kBlack{0, 0, 0};
bool pre(std::string_view s, std::string_view p) { return s.starts_with(p); }
std::string_view strip(std::string_view id) { return pre(id, "fx:") ? id.substr(3) : id; }
bool kiroRows(const fxFamilies& F, std::string_view id, const fxCtx& ctx, double u, double v, rgb c1, rgb c2,
              double inten, rgb& out) {
  if (F.kiroMissingID && F.kiroMissingPixel && F.kiroMissingID(id)) return out = F.kiroMissingPixel(ctx.KiroMissing, u, v, inten), true;
  if (F.kiroZeverID && F.kiroSpacePixel && F.kiroZeverID(id)) return out = F.kiroSpacePixel(ctx.KiroZever, u, v, inten), true;
  if (F.kiroMathID && F.kiroSpacePixel && F.kiroMathID(id)) return out = F.kiroSpacePixel(ctx.KiroMath, u, v, inten), true;
  if (F.kiroSpaceID && F.kiroSpacePixel && F.kiroSpaceID(id)) return out = F.kiroSpacePixel(ctx.KiroSpace, u, v, inten), true;
  if (id == "m-kiro-inkbloom" && F.kiroInkPixel) return out = F.kiroInkPixel(ctx.KiroInk, u, v, c1, c2, inten), true;
  if (F.kiroOutlineID && F.kiroOutlinePixel && F.kiroOutlineID(id)) return out = F.kiroOutlinePixel(ctx.KiroOutlines, u, v, c1, c2, inten), true;
  if (id == "m-kiro-voronoi-storm" && F.kiroVoronoiPixel) return out = F.kiroVoronoiPixel(ctx.KiroVoronoi, u, v, c1, c2, inten), true;
  if (id == "m-kiro-strange-attractor" && F.kiroAttractorPixel) return out = F.kiroAttractorPixel(ctx.KiroAttractor, u, v, c1, inten), true;
  if (id == "m-kiro-turing-paint" && F.kiroReactionPixel) return out = F.kiroReactionPixel(ctx.KiroReaction, u, v, c1, c2, inten), true;
  if (F.kiroCellID && F.kiroCellPixel && F.kiroCellID(id)) return out = F.kiroCellPixel(ctx.KiroCells, u, v, c1, c2, inten), true;
  return false;
}
bool xmasRow(const fxFamilies& F, std::string_view id, double u, double v, double T, float k, const fxCtx& ctx, rgb& out) {
  if (!(pre(id, "xmas:") || pre(id, "xmas-")) || !F.GetXmasEffects) return false;
  for (const XmasEffectItem& it : F.GetXmasEffects()) {
    if (it.ID != id) continue;
    fxRGB64 c = it.ContextRender ? it.ContextRender(it, u, v, T, ctx) : it.RenderPixel(it, u, v, T);
    out = rgb{float(c.r), float(c.g), float(c.b)}.scale(k);
    return true;
  }
  return false;
}
int chapter(const fxFamilies& F, std::string_view id) {
  if (id.size() < 9) return 0;
  unsigned char n = static_cast<unsigned char>(id[8] - '0');
  return n > F.demoAVChapters - 1 ? F.demoAVChapters - 1 : n;
}

rgb literalRaw(const fxFamilies& F, bool alias, std::string_view id, fxClock now, double u, double v, double t, rgb c1,
               rgb c2, double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  double T = t * speed;
  float k = float(inten);
  fxClaim c;
  rgb out;
  if (F.botanicalPixel && (c = F.botanicalPixel(id, u, v, inten, ctx)).ok) return c.c;                            // 1
  if (F.isAG100FX && F.isAG100FX(id) && ctx.AG100 && F.sampleAG100Field) return F.sampleAG100Field(*ctx.AG100, u, v, inten);  // 2
  if (F.recoveredSpatialVisualWithCtx && (c = F.recoveredSpatialVisualWithCtx(id, u, v, T, ctx)).ok) return c.c.scale(k);  // 3
  if (F.recoveredRTXPixelWithCtx && (c = F.recoveredRTXPixelWithCtx(id, u, v, T, ctx)).ok) return c.c.scale(k);  // 4
  if (F.RenderRodurevPixelWithCtx && (c = F.RenderRodurevPixelWithCtx(id, u, v, t, speed, scale, inten, ctx)).ok) return c.c;  // 5
  if (F.RenderChimeraPixelWithCtx && (c = F.RenderChimeraPixelWithCtx(id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
  if (F.RenderCarbonPixelWithCtx && (c = F.RenderCarbonPixelWithCtx(id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
  if (F.RenderAG100PixelWithCtx && (c = F.RenderAG100PixelWithCtx(id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
  if (F.coarenaThumbnailPixel && (c = F.coarenaThumbnailPixel(id, u, v, T)).ok) return c.c.scale(k);            // 9
  if (F.qzPixel && (c = F.qzPixel(id, u, v, t, c1, c2, speed, scale, inten, aspect)).ok) return c.c;             // 10
  std::string_view id1 = strip(id);
  if (kiroRows(F, id1, ctx, u, v, c1, c2, inten, out)) return out;                                              // 11-20
  std::string_view id2 = id1;
  double s1 = scale <= 0 ? 1 : scale;
  if (F.ghSurfacePixel && (c = F.ghSurfacePixel(id2, u, v, T, s1, inten)).ok) return c.c;                        // 21
  if (xmasRow(F, id2, u, v, T, k, ctx, out)) return out;                                                         // 22
  if (pre(id2, "demo-av-") && F.demoAVRenderPixel) return F.demoAVRenderPixel(chapter(F, id2), u, v, T, aspect, ctx);
  if (F.isDemoShowcase && F.isDemoShowcase(id2) && F.demoShowcasePixel)
    return F.demoShowcasePixel(u, v, T, c1, c2, 1, s1, inten, aspect, ctx);                                      // 24
  if (isPhysFx(id2) && F.physFallbackPixel) return F.physFallbackPixel(id2, u, v, T, c1, c2, inten, aspect);     // 25
  if (alias && !fxModernAlias(id2).empty()) id2 = fxModernAlias(id2);                                            // 26
  if (id2 == "m-portal" && fxOccluded(ctx.Layout, u, v)) return kBlack;                                          // 27
  if (pre(id2, "m-nb-") && F.fxNebulonPixelLive && (c = F.fxNebulonPixelLive(id2, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (isModern(id2) && F.fxModernLive && (c = F.fxModernLive(id2, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  return fxLegacyPixel(id2, u, v, T, c1, c2, s1, inten, aspect, ctx);                                            // 30
}

rgb literalClkCtx(const fxFamilies& F, bool alias, std::string_view id, fxClock now, double u, double v, double t,
                  rgb c1, rgb c2, double speed, double scale, double inten, double aspect, const fxCtx& ctx) {
  double T = t * speed;
  fxClaim c;
  if (F.botanicalPixel && (c = F.botanicalPixel(id, u, v, inten, ctx)).ok) return c.c;
  if (F.isAG100FX && F.isAG100FX(id) && ctx.AG100 && F.sampleAG100Field) return F.sampleAG100Field(*ctx.AG100, u, v, inten);
  if (pre(strip(id), "car-")) return kBlack;
  if (F.recoveredSpatialVisualWithCtx && (c = F.recoveredSpatialVisualWithCtx(id, u, v, T, ctx)).ok) return c.c.scale(float(inten));
  std::string_view placeId = strip(id);
  if (alias && !fxModernAlias(placeId).empty()) placeId = fxModernAlias(placeId);
  fxPlacement pl = fxPlace(F, placeId, u, v, ctx);
  double pu = ctx.RoomReactive325 ? u : pl.pu, pv = ctx.RoomReactive325 ? v : pl.pv;
  rgb out = literalRaw(F, alias, id, now, pu, pv, t, c1, c2, speed, scale, inten, aspect, ctx);
  if ((pl.finish || ctx.RoomReactive325) && F.fxEnhanceAllEffectsWithRoomDepthCtx)
    out = F.fxEnhanceAllEffectsWithRoomDepthCtx(pl.flag1, pl.flag2, out, pu, pv, T, pl.depth, pl.nx, pl.ny, pl.nz, pl.edge, ctx);
  return out;
}

rgb literalInner(const fxFamilies& F, bool alias, std::string_view id, std::uint8_t route, fxClock now, double u,
                 double v, double t, rgb c1, rgb c2, double speed, double scale, double inten, double aspect,
                 const fxCtx& ctx) {
  double T = t * speed;
  float k = float(inten);
  double s1 = scale <= 0 ? 1 : scale;
  fxClaim c;
  rgb out;
  if (F.recoveredRTXPixelWithCtx && (c = F.recoveredRTXPixelWithCtx(id, u, v, T, ctx)).ok) return c.c.scale(k);   // 1
  if (pre(id, "rodurev-") && !ctx.RodurevGPUPix.empty() && F.rodurevSampleGPUFrame)
    return F.rodurevSampleGPUFrame(ctx.RodurevGPUPix, ctx.RodurevGPUW, ctx.RodurevGPUH, u, v);                    // 2
  if (F.RenderRodurevPixelWithCtx && (c = F.RenderRodurevPixelWithCtx(id, u, v, t, speed, scale, inten, ctx)).ok) return c.c;
  if (F.RenderChimeraPixelWithCtx && (c = F.RenderChimeraPixelWithCtx(id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
  if (F.RenderCarbonPixelWithCtx && (c = F.RenderCarbonPixelWithCtx(id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
  if (F.RenderAG100PixelWithCtx && (c = F.RenderAG100PixelWithCtx(id, u, v, t, speed, scale, inten, c1, c2, ctx)).ok) return c.c;
  if (F.coarenaThumbnailPixel && (c = F.coarenaThumbnailPixel(id, u, v, T)).ok) return c.c.scale(k);            // 7
  if (route == 0 && fxLegacyID(id)) return fxLegacyPixel(id, u, v, T, c1, c2, s1, inten, aspect, ctx);           // 8
  if (kiroRows(F, id, ctx, u, v, c1, c2, inten, out)) return out;                                                // 9-18
  if (F.ghSurfacePixel && (c = F.ghSurfacePixel(id, u, v, T, s1, inten)).ok) return c.c;                         // 19
  if (F.qzPixel && (c = F.qzPixel(id, u, v, t, c1, c2, speed, s1, inten, aspect)).ok) return c.c;                // 20
  if (xmasRow(F, id, u, v, T, k, ctx, out)) return out;                                                          // 21
  if (pre(id, "demo-av-") && F.demoAVRenderPixel) return F.demoAVRenderPixel(chapter(F, id), u, v, T, aspect, ctx);
  if (F.isDemoShowcase && F.isDemoShowcase(id) && F.demoShowcasePixel)
    return F.demoShowcasePixel(u, v, T, c1, c2, speed, s1, inten, aspect, ctx);                                  // 23
  if (route == 5) return kBlack;                                                                                 // 24
  if (route == 1 && F.fxZovoPixelLive && (c = F.fxZovoPixelLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (route == 2 && F.fxMansionPixelLive && (c = F.fxMansionPixelLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (route == 3 && F.fxRelicrunPixelLive && (c = F.fxRelicrunPixelLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (route == 4 && F.fxRelicrun2PixelLive && (c = F.fxRelicrun2PixelLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (route == 4 && F.fxNebulonPixelLive && (c = F.fxNebulonPixelLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (route == 4 && id == "m-portal" && fxOccluded(ctx.Layout, u, v)) return kBlack;                             // 30
  if (route == 4 && id == "m-parkland-world" && F.fxParklandPixelLive &&
      (c = F.fxParklandPixelLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  if (route == 4 && F.fxModernLive && (c = F.fxModernLive(id, now, u, v, T, c1, c2, s1, inten, aspect, ctx)).ok) return c.c;
  return literalRaw(F, alias, id, now, u, v, t, c1, c2, speed, scale, inten, aspect, ctx);                       // 33
}

rgb literalRouted(const fxFamilies& F, bool alias, std::string_view id, std::uint8_t route, fxClock now, double u,
                  double v, double t, rgb c1, rgb c2, double speed, double scale, double inten, double aspect,
                  const fxCtx& ctx) {
  double T = t * speed;
  fxClaim c;
  bool ag = F.isAG100FX && F.isAG100FX(id);
  if (F.botanicalPixel && (c = F.botanicalPixel(id, u, v, inten, ctx)).ok) return c.c;                           // 1
  if (ag && (inten <= 0 || std::isnan(inten) || std::isinf(inten))) return kBlack;                                // 2
  if (ag && ctx.AG100 && F.sampleAG100Field) return F.sampleAG100Field(*ctx.AG100, u, v, inten);                  // 3
  if (pre(strip(id), "car-")) return kBlack;                                                                     // 4
  if (F.recoveredSpatialVisualWithCtx && (c = F.recoveredSpatialVisualWithCtx(id, u, v, T, ctx)).ok) return c.c.scale(float(inten));
  bool chim = F.isChimeraFX && F.isChimeraFX(id), carb = F.isCarbonFX && F.isCarbonFX(id);
  if ((chim || carb) && ctx.HasRoomUV)                                                                           // 6
    return literalInner(F, alias, id, route, now, clamp01(ctx.RoomU), clamp01(ctx.RoomV), t, c1, c2, speed, scale, inten, aspect, ctx);
  if ((pre(id, "rodurev-") || chim || carb || route == 1) && ctx.HasRoomUV) u = clamp01(ctx.RoomU), v = clamp01(ctx.RoomV);
  fxPlacement pl = fxPlace(F, id, u, v, ctx);                                                                    // 8
  double pu = ctx.RoomReactive325 ? u : pl.pu, pv = ctx.RoomReactive325 ? v : pl.pv;
  rgb out = literalInner(F, alias, id, route, now, pu, pv, t, c1, c2, speed, scale, inten, aspect, ctx);
  if (route == 1 && F.zovoZeziRoomEnhance) out = F.zovoZeziRoomEnhance(out, pu, pv, T, c1, c2, ctx);             // 10
  if ((pl.finish || ctx.RoomReactive325) && F.fxEnhanceAllEffectsWithRoomDepthCtx)
    out = F.fxEnhanceAllEffectsWithRoomDepthCtx(pl.flag1, pl.flag2, out, pu, pv, T, pl.depth, pl.nx, pl.ny, pl.nz, pl.edge, ctx);
  return out;
}

// ---------------------------------------------------------------------------------------------------------

const rgb c1{0.8f, 0.4f, 0.2f}, c2{0.1f, 0.2f, 0.9f};
const fxClock kNow{};
int gToken;  // stands for a prepared frame or field; the fakes never read through it
const AG100Field* const kField = reinterpret_cast<const AG100Field*>(&gToken);
const RoomReactionField* const kReaction = reinterpret_cast<const RoomReactionField*>(&gToken);
const KiroFrame* const kFrame = reinterpret_cast<const KiroFrame*>(&gToken);
const std::uint8_t kGpuPix[16] = {};

class Router : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog.clear();
    gRefuse.clear();
    gPlaceFinish = false;
  }
  fxFamilies fam = fullFamilies();
  fxCtx ctx;

  rgb routed(std::string_view id, std::uint8_t route, double u = 0.4, double v = 0.6, double scale = 1.5,
             double inten = 0.8, bool alias = true) {
    fxRoutedPlan p = fxPlanRouted(id, route, fam, alias);
    return fxPixelRoutedPlanned(p, kNow, u, v, 2.0, c1, c2, -0.5, scale, inten, 1.6, ctx);
  }
  rgb clk(std::string_view id, double scale = 1.5, double inten = 0.8, bool alias = true) {
    fxClkPlan p = fxPlanClk(id, fam, alias);
    return fxPixelClkCtxPlanned(p, kNow, 0.4, 0.6, 2.0, c1, c2, -0.5, scale, inten, 1.6, ctx);
  }
  rgb raw(std::string_view id, double scale = 1.5, double inten = 0.8, bool alias = true) {
    fxRawPlan p = fxPlanClkRaw(id, fam, alias);
    return fxPixelClkCtxRawPlanned(p, kNow, 0.4, 0.6, 2.0, c1, c2, -0.5, scale, inten, 1.6, ctx);
  }
  // Index of the family whose colour came out (the fakes put it in the red channel), 0 for none.
  static int painter(rgb c) { return static_cast<int>(std::fmod(c.r, 100.0f)); }
  bool called(Fam f) const {
    for (const std::string& s : gLog) {
      if (s.starts_with(std::string(kFamNames[f]) + "(")) return true;
    }
    return false;
  }
};

TEST_F(Router, AG100IntensityGuardAndField) {
  ctx.AG100 = kField;
  for (double inten : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(routed("ag-lantern", 4, 0.4, 0.6, 1.5, inten), kBlack) << inten;
    EXPECT_FALSE(called(kAG100Sample));
  }
  EXPECT_EQ(painter(routed("ag-lantern", 4)), kAG100Sample + 1);
  // The thumbnail router samples the field with no intensity test.
  EXPECT_EQ(painter(clk("ag-lantern", 1.5, 0.0)), kAG100Sample + 1);
  // Without a prepared field the id goes to its own renderer.
  ctx.AG100 = nullptr;
  EXPECT_EQ(painter(routed("ag-lantern", 4)), kAG100Render + 1);
}

TEST_F(Router, CarIdsAreBlack) {
  for (const char* id : {"car-red", "fx:car-red"}) {
    gLog.clear();
    EXPECT_EQ(routed(id, 5), kBlack) << id;
    EXPECT_EQ(gLog.size(), 1u) << id;  // only the botanical test ran before the car check
    gLog.clear();
    EXPECT_EQ(clk(id), kBlack) << id;
    EXPECT_EQ(gLog.size(), 1u) << id;
  }
  // Route 5 that reaches its row paints black too (a non-car id given the car code).
  EXPECT_EQ(routed("something", 5), kBlack);
  EXPECT_FALSE(called(kModern));
  // Through the fallback chain alone a car id reaches the legacy painter, which paints it black.
  EXPECT_EQ(raw("car-red"), kBlack);
  EXPECT_TRUE(called(kModern) || called(kGh));
}

TEST_F(Router, RoomEnginesUseRoomCoordinatesOnlyWithRoomUV) {
  ctx.RoomU = 1.7;  // clamped to 1
  ctx.RoomV = 0.3;
  ctx.HasRoomUV = true;
  rgb c = routed("chimera-hall", 4);
  EXPECT_EQ(painter(c), kChimera + 1);
  EXPECT_FALSE(called(kPlace));
  EXPECT_EQ(c.g, static_cast<float>(1 * 7 + 0.3));

  gLog.clear();
  ctx.HasRoomUV = false;
  c = routed("chimera-hall", 4);
  EXPECT_TRUE(called(kPlace));
  EXPECT_EQ(c.g, static_cast<float>((0.25 + 0.5 * 0.4) * 7 + 0.5 * 0.6));  // placed coordinates
}

TEST_F(Router, ZovoSamplesTheRoomAndAlwaysGetsItsFinishingPass) {
  ctx.RoomU = 0.9;
  ctx.RoomV = 0.1;
  ctx.HasRoomUV = true;
  rgb c = routed("m-new20-rain", kRouteZovo);
  EXPECT_EQ(painter(c), kZovo + 1);
  EXPECT_GE(c.r, 100.0f);  // the enhance pass ran
  EXPECT_EQ(gLog.front().find("botanical"), 0u);
  // Placement saw the room coordinates.
  bool placedRoom = false;
  for (const std::string& s : gLog) placedRoom |= s.starts_with("place(m-new20-rain) 0.90000000000000002 0.10000000000000001");
  EXPECT_TRUE(placedRoom);
  // Also when a family before the Zovo row paints it.
  gLog.clear();
  c = routed("rtx:m-new20", kRouteZovo, 0.4, 0.6, 1.5, 1.0);
  EXPECT_EQ(painter(c), kRTX + 1);
  EXPECT_GE(c.r, 100.0f);
}

TEST_F(Router, RoomReactionKeepsCoordinatesAndAlwaysFinishes) {
  ctx.RoomReactive325 = kReaction;
  rgb c = routed("m-anything", 4);
  EXPECT_TRUE(called(kPlace));
  EXPECT_EQ(painter(c), kModern + 1);
  EXPECT_EQ(c.g, static_cast<float>(0.4 * 7 + 0.6));  // unplaced
  EXPECT_GE(c.r, 1000.0f);
  gLog.clear();
  c = clk("m-anything");
  EXPECT_EQ(c.g, static_cast<float>(0.4 * 7 + 0.6));
  EXPECT_GE(c.r, 1000.0f);
  // Without it the pass runs only when placement asks.
  ctx.RoomReactive325 = nullptr;
  EXPECT_LT(routed("m-anything", 4).r, 1000.0f);
  gPlaceFinish = true;
  EXPECT_GE(routed("m-anything", 4).r, 1000.0f);
}

TEST_F(Router, LegacyRowOnlyForRouteZeroWithScaleDefaulted) {
  fam.fxAutoPlaceRoomUVForEffect = nullptr;  // paint at the pixel itself
  const double T = 2.0 * -0.5;
  EXPECT_EQ(routed("fog", 0, 0.4, 0.6, 0.0), fxLegacyPixel("fog", 0.4, 0.6, T, c1, c2, 1, 0.8, 1.6, ctx));
  EXPECT_EQ(routed("fog", 0, 0.4, 0.6, -2.0), fxLegacyPixel("fog", 0.4, 0.6, T, c1, c2, 1, 0.8, 1.6, ctx));
  EXPECT_FALSE(called(kModern));
  EXPECT_FALSE(called(kGh));
  // An aliased id with route 4 goes to the modern library instead.
  EXPECT_EQ(painter(routed("m-fog", 4)), kModern + 1);
}

TEST_F(Router, DemoChapters) {
  struct Case {
    const char* id;
    int chapter;
  } cases[] = {{"demo-av-0", 0}, {"demo-av-3x", 3}, {"demo-av-9", 4}, {"demo-av-!", 4}, {"demo-av-", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(routed(c.id, 0).b, static_cast<float>(c.chapter)) << c.id;
    EXPECT_EQ(clk(std::string("fx:") + c.id).b, static_cast<float>(c.chapter)) << c.id;
  }
}

TEST_F(Router, RodurevGpuFrameOrCpu) {
  EXPECT_EQ(painter(routed("rodurev-mist", 0)), kRodurev + 1);
  ctx.RodurevGPUPix = kGpuPix;
  ctx.RodurevGPUW = 2;
  ctx.RodurevGPUH = 2;
  EXPECT_EQ(painter(routed("rodurev-mist", 0)), kRodurevGPU + 1);
}

TEST_F(Router, PortalOccludedOrModern) {
  std::vector<fxOutline> layout{fxOutline{{}, "window", 0.0, 0.0, 1.0, 1.0}};
  EXPECT_EQ(painter(routed("m-portal", 4)), kModern + 1);
  EXPECT_EQ(painter(clk("portal")), kModern + 1);  // aliased in the fallback chain
  ctx.Layout = layout;
  EXPECT_EQ(routed("m-portal", 4), kBlack);
  EXPECT_EQ(clk("portal"), kBlack);
  EXPECT_EQ(clk("portal", 1.5, 0.8, false), fxLegacyPixel("portal", 0.45, 0.3, -1, c1, c2, 1.5, 0.8, 1.6, ctx));
}

TEST_F(Router, ChristmasItems) {
  EXPECT_EQ(routed("xmas-star", 0), (rgb{0.5f, float(0.45), -1.0f}.scale(0.8f)));   // placed u = 0.45
  EXPECT_EQ(routed("xmas:tree", 0), (rgb{0.25f, float(0.3), -1.0f}.scale(0.8f)));   // context form wins
  // A prefixed id naming no item goes on; here the legacy default wave paints it in the end.
  gLog.clear();
  rgb c = routed("xmas-nothing", 0);
  EXPECT_FALSE(called(kXmasPlain));
  EXPECT_EQ(c, fxLegacyPixel("xmas-nothing", 0.45, 0.3, -1, c1, c2, 1.5, 0.8, 1.6, ctx));
}

TEST_F(Router, ClockRouterWithEmptyContext) {
  // Kiro rows claim their ids (with "fx:" ignored) and paint black without frames; no field is sampled.
  for (const char* id : {"m-kiro-ocean-depth", "fx:m-kiro-langton-ant", "m-kiro-inkbloom"}) {
    gLog.clear();
    EXPECT_EQ(clk(id), kBlack) << id;
    EXPECT_FALSE(called(kModern)) << id;
  }
  ctx.KiroMissing = kFrame;
  EXPECT_EQ(painter(clk("m-kiro-ocean-depth")), kKiroMissing + 1);
}

TEST_F(Router, ClockRouterFamiliesAndAliases) {
  // Zovo, mansion and Relicrun ids are offered only to the modern library, then the legacy default.
  for (const char* id : {"m-new20-rain", "m-mansion-hall", "m-relicrun-temple"}) {
    gLog.clear();
    EXPECT_EQ(painter(clk(id)), kModern + 1) << id;
    EXPECT_FALSE(called(kZovo) || called(kMansion) || called(kRelicrun)) << id;
  }
  gRefuse = {kModern};
  EXPECT_EQ(clk("m-new20-rain"), fxLegacyPixel("m-new20-rain", 0.45, 0.3, -1, c1, c2, 1.5, 0.8, 1.6, ctx));
  gRefuse.clear();
  // Physics ids get the stand-alone look, never the legacy pixel.
  EXPECT_EQ(painter(clk("phys:sand")), kPhys + 1);
  EXPECT_EQ(painter(clk("fx:phys:sand")), kPhys + 1);
  // The switch decides between the modern and the legacy fire.
  EXPECT_EQ(painter(clk("fire", 1.5, 0.8, true)), kModern + 1);
  EXPECT_EQ(clk("fire", 1.5, 0.8, false), fxLegacyPixel("fire", 0.45, 0.3, -1, c1, c2, 1.5, 0.8, 1.6, ctx));
  // Nebulon takes its own ids before the modern library.
  EXPECT_EQ(painter(clk("m-nb-saga")), kNebulon + 1);
}

TEST_F(Router, ClockRouterScaleReachesLateRowsAsOne) {
  gRefuse = {kQz};
  clk("qz-test", 0.0);
  clk("gh:toon", 0.0);
  bool qzGotZero = false, ghGotOne = false;
  for (const std::string& s : gLog) {
    qzGotZero |= s.starts_with("qz(qz-test)") && s.ends_with(" 2.4000000000000004");  // 0*100 + 0.8 + 1.6
    ghGotOne |= s.starts_with("gh(gh:toon)") && s.find(" 100.8") != std::string::npos;
  }
  EXPECT_TRUE(qzGotZero);
  EXPECT_TRUE(ghGotOne);
}

TEST_F(Router, AbsentFamiliesFallThroughToTheLegacyPainter) {
  fxFamilies none;
  fxCtx empty;
  for (const char* id : {"m-anything", "plant", "ag-lantern", "m-kiro-ocean-depth", "demo-av-2", "phys:sand"}) {
    fxRoutedPlan p = fxPlanRouted(id, 4, none, true);
    EXPECT_EQ(fxPixelRoutedPlanned(p, kNow, 0.3, 0.7, 1, c1, c2, 1, 1, 1, 1.5, empty),
              fxLegacyPixel(id, 0.3, 0.7, 1, c1, c2, 1, 1, 1.5, empty))
        << id;
  }
}

// The planned path equals the literal chain: same colour and the same family calls in the same order.
TEST_F(Router, PlannedPathEqualsLiteralChain) {
  const char* ids[] = {
      "", "fog", "fx:fog", "fire", "fx:fire", "toxic", "portal", "m-portal", "m-fire", "m-unclaimed", "m2-x",
      "plant", "ag-lantern", "car-red", "fx:car-red", "zever-echo", "rtx:hall", "rodurev-mist", "rodurev-unclaimed",
      "chimera-hall", "carbon-wall", "coarena:shelf", "qz-loop", "gh:toon", "fx:gh:toon",
      "m-kiro-ocean-depth", "fx:m-kiro-pulsar-beam", "m-kiro-fractal-zoom", "m-kiro-nebula-birth",
      "m-kiro-inkbloom", "m-kiro-blueprint-alive", "m-kiro-voronoi-storm", "m-kiro-strange-attractor",
      "m-kiro-turing-paint", "m-kiro-langton-ant", "xmas-star", "xmas:tree", "fx:xmas-star", "xmas-none",
      "demo-av-2", "demo-av-", "fx:demo-av-7", "demo-showcase", "fx:demo-showcase", "phys:sand", "fx:phys:sand",
      "m-new20-rain", "m-facade-show", "m-mansion-hall", "m-relicrun-temple", "m-relicrun2-cave", "m-nb-saga",
      "m-parkland-world", "eye", "outline-xmas", "Fog"};
  std::vector<fxOutline> layout{fxOutline{{}, "door", 0.3, 0.2, 0.7, 0.6}};
  fxFamilies partial = fullFamilies();
  partial.recoveredRTXPixelWithCtx = nullptr;
  partial.RenderChimeraPixelWithCtx = nullptr;
  partial.kiroSpacePixel = nullptr;
  partial.fxModernLive = nullptr;
  partial.fxAutoPlaceRoomUVForEffect = nullptr;
  partial.GetXmasEffects = nullptr;
  partial.physFallbackPixel = nullptr;
  const fxFamilies* registries[] = {&fam, &partial};
  const std::set<int> refusals[] = {{}, {kModern, kZovo, kRTX, kGh, kNebulon, kRelicrun2}};
  // (u, v, scale, inten): a covered and a free pixel, a scale of 0 (which also asks for the finishing pass)
  // and an intensity of 0.
  const double pixels[][4] = {{0.5, 0.4, 1.5, 0.8}, {0.1, 0.9, 0.0, 0.8}, {0.1, 0.9, 1.5, 0.0}};
  int compared = 0;
  for (const fxFamilies* F : registries) {
    for (int variant = 0; variant < 4; ++variant) {
      fxCtx c;
      c.HasRoomUV = variant & 1;
      c.RoomU = 0.8, c.RoomV = -0.2;
      if (variant & 2) {
        c.AG100 = kField;
        c.RoomReactive325 = kReaction;
        c.RodurevGPUPix = kGpuPix;
        c.Layout = layout;
        c.KiroMissing = c.KiroInk = c.KiroCells = kFrame;
      }
      for (const std::set<int>& refuse : refusals) {
        for (bool alias : {true, false}) {
          for (const char* raw : ids) {
            fxResolved r = fxResolve(raw, alias, *F);
            for (std::uint8_t route : {r.route, std::uint8_t(0), std::uint8_t(1), std::uint8_t(4), std::uint8_t(5)}) {
              const fxRoutedPlan rp = fxPlanRouted(r.id, route, *F, alias);
              const fxClkPlan cp = fxPlanClk(raw, *F, alias);
              for (const auto& px : pixels) {
                const double scale = px[2], inten = px[3];
                {
                  {
                    gRefuse = refuse;
                    gPlaceFinish = scale == 0;
                    gLog.clear();
                    rgb want = literalRouted(*F, alias, r.id, route, kNow, px[0], px[1], 2, c1, c2, -0.5, scale, inten, 1.6, c);
                    std::vector<std::string> wantLog = gLog;
                    gLog.clear();
                    rgb got = fxPixelRoutedPlanned(rp, kNow, px[0], px[1], 2, c1, c2, -0.5, scale, inten, 1.6, c);
                    ASSERT_EQ(got, want) << "routed " << r.id << " route " << int(route) << " variant " << variant;
                    ASSERT_EQ(gLog, wantLog) << "routed " << r.id << " route " << int(route);

                    gLog.clear();
                    want = literalClkCtx(*F, alias, raw, kNow, px[0], px[1], 2, c1, c2, -0.5, scale, inten, 1.6, c);
                    wantLog = gLog;
                    gLog.clear();
                    got = fxPixelClkCtxPlanned(cp, kNow, px[0], px[1], 2, c1, c2, -0.5, scale, inten, 1.6, c);
                    ASSERT_EQ(got, want) << "clk " << raw << " variant " << variant;
                    ASSERT_EQ(gLog, wantLog) << "clk " << raw;
                    compared += 2;
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// A descriptor family for the tests: claims "tf-" and "m-tf-" ids (code 1 + the id's length), records its calls and
// paints from its prepared state when it has one.
struct TfState {
  float base = 0;
};
std::uint32_t tfClaim(std::string_view id) {
  return id.starts_with("tf-") || id.starts_with("m-tf-") ? 1 + static_cast<std::uint32_t>(id.size()) : 0;
}
FamilyState tfPrepare(const FamilySurface& s, const FamilyFrame& f, const fxCtx&) {
  return std::make_shared<const TfState>(TfState{static_cast<float>(s.code + f.t)});
}
void tfShade(std::uint32_t code, const SpanIn& in, const void* state, const fxCtx&, rgb* out) {
  const float base = state ? static_cast<const TfState*>(state)->base : -1.0f;
  for (int i = 0; i < in.n; ++i) {
    rec(kModern, "tf", in.u[i], in.v[i], in.roomU ? in.roomU[i] : -9, code);
    out[i] = rgb{40, static_cast<float>(in.u[i] * 7 + in.v[i]), base + static_cast<float>(in.scale)};
  }
}
const FamilyInfo kTf{"test family", tfClaim, tfPrepare, tfShade};

bool sameBits(const rgb& a, const rgb& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The span painter gives each pixel the colour the per-pixel router gives it, for bad coordinates and
// constants too, and asks the families the same questions (a span may ask them in another order).
TEST_F(Router, SpanEqualsPerPixel) {
  const char* ids[] = {"fog", "solid", "plasma", "portal", "m-portal", "m-fire", "m-unclaimed", "plant",
                       "ag-lantern", "car-red", "zever-echo", "rtx:hall", "rodurev-mist", "chimera-hall",
                       "carbon-wall", "coarena:shelf", "qz-loop", "gh:toon", "m-kiro-ocean-depth", "m-kiro-inkbloom",
                       "m-kiro-turing-paint", "xmas-star", "demo-av-2", "demo-showcase", "phys:sand",
                       "m-new20-rain", "m-mansion-hall", "m-nb-saga", "m-parkland-world", "tf-one", "fx:tf-two", "m-tf-three",
                       "unknown"};
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double pts[][4] = {{0.5, 0.4, 0.5, 0.4}, {0.1, 0.9, 0.8, -0.2}, {0, 1, 1.3, 0.5}, {1e5, -1e5, 0.2, 0.2},
                           {nan, 0.3, nan, 0.1}, {inf, -inf, 0.4, 0.6}, {0.35, 0.45, 0.3, 0.2}};
  constexpr int n = sizeof pts / sizeof pts[0];
  double u[n], v[n], ru[n], rv[n];
  for (int i = 0; i < n; ++i) u[i] = pts[i][0], v[i] = pts[i][1], ru[i] = pts[i][2], rv[i] = pts[i][3];
  // (clock, speed, scale, inten): plain, a scale of 0 (the fake placement then asks for the finishing pass),
  // no intensity, and constants out of every limit.
  const double consts[][4] = {{2, -0.5, 1.5, 0.8}, {2, 1, 0, 0.8}, {2, 1, 1.5, 0}, {nan, 1e9, inf, -inf}};
  fxFamilies partial = fullFamilies();
  partial.fxAutoPlaceRoomUVForEffect = nullptr;
  partial.fxModernLive = nullptr;
  partial.recoveredSpatialVisualWithCtx = nullptr;
  partial.botanicalPixel = nullptr;
  ASSERT_TRUE(fxRegisterFamily(fam.families, kTf));
  ASSERT_TRUE(fxRegisterFamily(partial.families, kTf));
  std::vector<fxOutline> layout{fxOutline{{}, "door", 0.3, 0.2, 0.7, 0.6}};
  int compared = 0;
  for (const fxFamilies* F : {&fam, &partial}) {
    for (int variant = 0; variant < 4; ++variant) {
      fxCtx c;
      c.HasRoomUV = variant & 1;
      if (variant & 2) {
        c.AG100 = kField;
        c.RoomReactive325 = variant == 3 ? kReaction : nullptr;
        c.RodurevGPUPix = kGpuPix;
        c.Layout = layout;
        c.KiroMissing = c.KiroInk = c.KiroCells = kFrame;
      }
      for (const char* raw : ids) {
        const fxResolved r = fxResolve(raw, true, *F);
        for (std::uint8_t route : {r.route, std::uint8_t(0), std::uint8_t(1), std::uint8_t(4)}) {
          fxRoutedPlan plan = fxPlanRouted(r.id, route, *F, true);
          fxPreparedFamilies keep;
          for (bool prepared : {false, true}) {
            if (prepared) fxPrepareFamilies(plan, FamilySurface{}, FamilyFrame{0, 3, kNow}, c, keep);
            for (const auto& k : consts) {
              SpanIn in;
              in.u = u, in.v = v, in.n = n;
              if (c.HasRoomUV) in.roomU = ru, in.roomV = rv;
              in.clock = k[0], in.speed = k[1], in.scale = k[2], in.inten = k[3], in.aspect = 1.6;
              in.c1 = variant == 2 ? rgb{static_cast<float>(nan), 1e30f, 0.5f} : c1, in.c2 = c2, in.now = kNow;
              gPlaceFinish = k[2] == 0;
              gLog.clear();
              fxCtx local = c;
              rgb got[n];
              fxShadeRoutedSpan(plan, in, local, got);
              std::vector<std::string> gotLog = gLog;
              gLog.clear();
              for (int i = 0; i < n; ++i) {
                fxCtx one = c;
                if (c.HasRoomUV) one.RoomU = ru[i], one.RoomV = rv[i];
                const rgb want = fxPixelRoutedPlanned(plan, kNow, u[i], v[i], in.clock, in.c1, c2, in.speed,
                                                      in.scale, in.inten, 1.6, one);
                ASSERT_TRUE(sameBits(got[i], want)) << r.id << " route " << int(route) << " variant " << variant
                                                    << " point " << i << " consts " << (&k - consts);
                ++compared;
              }
              std::sort(gotLog.begin(), gotLog.end());
              std::sort(gLog.begin(), gLog.end());
              ASSERT_EQ(gotLog, gLog) << r.id << " route " << int(route) << " variant " << variant;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 10000);
}

// A descriptor family joins the chain after the showcase demos and before the route's own families, and
// a descriptor without its claim or span painter, a second one of the same name or one too many is refused.
TEST_F(Router, DescriptorFamiliesInTheChain) {
  ASSERT_TRUE(fxRegisterFamily(fam.families, kTf));
  EXPECT_EQ(painter(routed("m-tf-nb", 4)), 40);  // before the modern library, which paints every m- id
  EXPECT_EQ(painter(clk("m-tf-nb")), 40);
  EXPECT_EQ(painter(raw("fx:m-tf-nb")), 40);
  fxRoutedPlan p = fxPlanRouted("m-tf-nb", 4, fam, true);
  EXPECT_EQ(p.family.code, 8u);
  EXPECT_EQ(p.family.info, &fam.families.items[0]);
  fxPreparedFamilies keep;
  fxPrepareFamilies(p, FamilySurface{}, FamilyFrame{0, 3, kNow}, ctx, keep);
  EXPECT_EQ(fxPixelRoutedPlanned(p, kNow, 0.4, 0.6, 2.0, c1, c2, -0.5, 1.5, 0.8, 1.6, ctx).b, 8 + 3 + 1.5f);

  struct Case {
    FamilyInfo info;
    bool ok;
  };
  const Case cases[] = {{{"other", tfClaim, nullptr, tfShade}, true},
                        {{"", tfClaim, nullptr, tfShade}, false},
                        {{"no claim", nullptr, tfPrepare, tfShade}, false},
                        {{"no span", tfClaim, tfPrepare, nullptr}, false},
                        {{"test family", tfClaim, nullptr, tfShade}, false}};
  for (const Case& c : cases) EXPECT_EQ(fxRegisterFamily(fam.families, c.info).has_value(), c.ok) << c.info.name;
  std::vector<std::string> names;  // the list holds views of these
  names.reserve(kMaxFamilies);
  while (fam.families.n < kMaxFamilies) {
    names.push_back("f" + std::to_string(fam.families.n));
    ASSERT_TRUE(fxRegisterFamily(fam.families, {names.back(), tfClaim, nullptr, tfShade}));
  }
  EXPECT_FALSE(fxRegisterFamily(fam.families, {"one too many", tfClaim, nullptr, tfShade}));
  // The first registered family that claims an id paints it.
  EXPECT_EQ(fxPlanRouted("m-tf-nb", 4, fam, true).family.info, &fam.families.items[0]);
}

TEST_F(Router, OneOffFormsUseTheRegistry) {
  fxFamilies& reg = fxFamilyRegistry();
  const fxFamilies saved = reg;
  reg = fullFamilies();
  EXPECT_EQ(painter(fxPixelRouted("m-nb-saga", 4, kNow, 0.4, 0.6, 2, c1, c2, 1, 1, 1, 1.6, ctx)), kNebulon + 1);
  EXPECT_EQ(painter(fxPixelClk("m-nb-saga", kNow, 0.4, 0.6, 2, c1, c2, 1, 1, 1, 1.6)), kNebulon + 1);
  EXPECT_EQ(painter(fxPixelClkCtxRaw("phys:x", kNow, 0.4, 0.6, 2, c1, c2, 1, 1, 1, 1.6, ctx)), kPhys + 1);
  reg = saved;
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// The routers are pure: a frame painted on eight pool workers equals the one painted on one thread.
TEST(RouterWorkers, SameFrameOnOneAndEightWorkers) {
  const int W = 96, H = 54;
  const fxFamilies none;
  fxCtx ctx;
  ctx.DepthAt.fn = [](const void*, double u, double v, fxDepthSample& s) {
    s = {0.2 + 0.6 * u * v, 0.2 * (u - 0.5), 0.1, 0.97, true};
    return true;
  };
  RowDispatcher pool(8);
  for (const char* id : {"fog", "plasma", "snow", "portal", "bats", "unknown"}) {
    const fxRoutedPlan plan = fxPlanRouted(id, kRouteLegacy, none, false);
    std::vector<rgb> serial(W * H), parallel(W * H);
    auto paint = [&](std::vector<rgb>& out, int y) {
      for (int x = 0; x < W; ++x) {
        out[y * W + x] = fxPixelRoutedPlanned(plan, {}, (x + 0.5) / W, (y + 0.5) / H, 3.3, {1, 0.5f, 0}, {0, 0.2f, 1},
                                              1, 1, 0.9, double(W) / H, ctx);
      }
    };
    for (int y = 0; y < H; ++y) paint(serial, y);
    pool.computeRows(H, std::int64_t{1} << 20, [&](int y) { paint(parallel, y); });
    EXPECT_EQ(serial, parallel) << id;
  }
}

}  // namespace
}  // namespace lw
