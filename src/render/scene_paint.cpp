#include "render/scene_paint.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "base/hook_slot.h"
#include "base/format.h"
#include "base/log.h"
#include "base/row_dispatch.h"
#include "effects/builtin/modern_prepare.h"
#include "effects/builtin/modern_trims.h"
#include "effects/core/fx_audio.h"
#include "effects/core/fx_input_limits.h"
#include "effects/core/fx_layout_class.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/fx_tags.h"
#include "render/frame.h"
#include "render/paint_helpers.h"
#include "render/picture_cache.h"
#include "render/plan.h"
#include "render/room_layout.h"
#include "render/renderer.h"
#include "render/output_cube.h"
#include "media/video/video_source.h"
#include "render/row_painter.h"
#include "render/show_slot.h"

namespace lw {

namespace {

HookSlot<ScenePainter>& painterSlot() {
  static HookSlot<ScenePainter> s;
  return s;
}
HookSlot<ScenePaintHooks>& hooksSlot() {
  static HookSlot<ScenePaintHooks> s;
  return s;
}

std::int64_t nsOf(fxClock t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

const RGBAPicture* contentElement(const void* user, std::string_view name) {
  return static_cast<Renderer*>(const_cast<void*>(user))->image(name).get();
}

bool sameCrop(const StudioCrop& a, const StudioCrop& b) {
  return a.W == b.W && a.H == b.H && a.X == b.X && a.Y == b.Y && a.CW == b.CW && a.CH == b.CH;
}

// Everything a surface's effect context points at, owned for the length of the surface's paint.
struct SurfaceHolder {
  fxCtx ctx;
  fxCtx xmasCtx;
  std::vector<fxOutline> layout;
  fxTags tags;
  modernSurfacePrep modern;
  std::shared_ptr<const RGBAPicture> material[3];
  std::shared_ptr<const RGBAPicture> img, img2;
  std::shared_ptr<const seqFrame> seq;
  std::span<const std::uint8_t> alpha;
  fxRoutedPlan routed;
  fxPreparedFamilies families;  // the descriptor families' state for this surface and frame
  std::string fxID;
};

PaintKind kindOf(const Assign& a, bool isXmas, bool isPhys, const RGBAPicture* img, const mediaCache* mc,
                 std::uint8_t route) {
  const bool fx = a.type == "fx", media = a.type == "media";
  const std::string& f = a.fit;
  if (fx && startsWith(a.id, "opaline-held:")) return PaintKind::OpalineHeld;
  if (fx && f == "living-object" && livingObjectID(a.id)) return PaintKind::LivingObject;
  if (fx && isXmas) return PaintKind::Xmas;
  if (fx && startsWith(a.id, "d2ov-")) return PaintKind::D2ov;
  if (fx && a.id == "gpu-experimental-door-room") return PaintKind::GpuDoorRoom;
  if (isPhys) return PaintKind::Phys;
  if (media && img && f == "studio-photo") return PaintKind::StudioPhoto;
  if (mc && f == "photo") return PaintKind::CachedPhoto;
  if (mc) return PaintKind::Cached;
  if (media && img) {
    if (f == "livingvid") return PaintKind::LivingVid;
    if (f == "living") return PaintKind::Living;
    if (f == "drift") return PaintKind::Drift;
    if (f == "photo") return PaintKind::Photo;
    if (f == "covera") return PaintKind::CoverA;
    if (f == "photostretch") return PaintKind::PhotoStretch;
    return PaintKind::MediaFit;
  }
  if (media) return PaintKind::Placeholder;
  if (a.type == "story") return PaintKind::Story;
  if (route == kRouteCar) return PaintKind::Black;
  return PaintKind::Effect;
}

const XmasEffectItem* xmasItemFor(const fxFamilies& fam, std::string_view id) {
  if (!fam.GetXmasEffects) return nullptr;
  for (const XmasEffectItem& it : fam.GetXmasEffects()) {
    if (it.ID == id) return &it;
  }
  return nullptr;
}

}  // namespace

void setScenePaintHooks(ScenePaintHooks hooks) { hooksSlot().set(std::move(hooks)); }

std::shared_ptr<const ScenePaintHooks> scenePaintHooks() { return hooksSlot().get(); }

void setScenePainter(ScenePainter p) { painterSlot().set(std::move(p)); }

SurfaceSplit surfaceSplit(std::int64_t h, int workerLimit) {
  SurfaceSplit s;
  if (h <= 0) return s;
  std::int64_t workers = std::clamp(workerLimit, 1, 16);
  if (h / workers < 8) workers = std::max<std::int64_t>(1, (h + 7) / 8);
  s.workers = static_cast<int>(workers);
  s.chunk = std::max<std::int64_t>(8, (h + 4 * workers - 1) / (4 * workers));
  if (s.workers == 1) s.chunk = h;
  return s;
}

void Renderer::RenderScene(const Scene& sc, Frame& f, std::chrono::system_clock::time_point now, double clockT,
                           double fade) {
  const std::shared_ptr<const ScenePainter> p = painterSlot().get();
  if (*p) {
    (*p)(*this, sc, f, now, clockT, fade);
  } else {
    renderScenePass(*this, sc, f, now, clockT, fade);
  }
}

void renderScenePass(Renderer& r, const Scene& sc, Frame& f, std::chrono::system_clock::time_point now, double clockT,
                     double fade) {
  const std::shared_ptr<const ScenePaintHooks> hooksRef = scenePaintHooks();
  const ScenePaintHooks& hooks = *hooksRef;
  f.opalineLease = nullptr;
  f.opalineComposed = nullptr;
  f.renderedFX.clear();
  const auto bytes = frameBytes(f.W, f.H);
  if (!bytes || f.Pix.size() != *bytes) return;  // not a frame this pass can paint
  if (r.P && r.P->map.hasRetiredVehicleData()) {
    std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{0});
    return;
  }

  // The frame profiler, when on, gets the whole pass and one sample per painted surface, however the pass
  // ends.
  struct profileRecord {
    FrameProfiler* prof = nullptr;
    std::chrono::steady_clock::time_point start;
    std::vector<frameProfileSample> samples;
    ~profileRecord() {
      if (prof) prof->record(std::chrono::steady_clock::now() - start, samples);
    }
  } profile;
  if (r.frameProfile.enabled()) {
    profile.prof = &r.frameProfile;
    profile.start = std::chrono::steady_clock::now();
    profile.samples.reserve(16);
  }

  // Inputs shared by every surface of the frame.
  fxLiveFrame live;
  if (!r.exportVirtual) live = fxLiveNow(nsOf(now));
  r.liveHist = fxNextHistory(r.livePrev.view(), live.view(), r.liveHist.view());
  r.livePrev = std::move(live);
  const fxAudio audio = fxCaptureAudioSnapshot(nsOf(now), r.exportVirtual, clockT);
  clearFrame(f);
  const auto [plans, rev] = r.plansForRev(f.W, f.H);
  {
    auto lineage = std::make_shared<hoverRenderLineage>();
    lineage->renderer = r.serial;
    lineage->project = r.P.get();
    lineage->frame = &f;
    lineage->gen = r.hoverRenderGen.fetch_add(1) + 1;
    lineage->plans = plans;
    lineage->rev = rev;
    double scale = r.scale.load();
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    lineage->key = {f.W, f.H, scale};
    r.hoverLineage.store(std::move(lineage));
  }

  // The assignment each plan shows: a physics preview on every visible non-occluder, else a scene preview
  // (which leaves occluders and surfaces it does not name empty), else the scene's own.
  Assign physPrev;
  std::optional<std::map<std::string, Assign>> scenePrev;
  {
    std::lock_guard lk(r.spatialOutputMu);
    physPrev = r.physPreview;
    if (!r.scenePreview.assigns.empty()) scenePrev = r.scenePreview.assigns;
  }
  std::vector<plan>& pl = *plans;
  std::vector<const Assign*> shown(pl.size(), nullptr);
  for (std::size_t k = 0; k < pl.size(); ++k) {
    const Surface* s = pl[k].s.get();
    if (!s) continue;
    if (sc.assign) {
      if (auto it = sc.assign->find(s->id); it != sc.assign->end()) shown[k] = &it->second;
    }
    if (!physPrev.id.empty() && !s->occluder) shown[k] = &physPrev;
    if (scenePrev) {
      shown[k] = nullptr;
      if (!s->occluder) {
        if (auto it = scenePrev->find(s->id); it != scenePrev->end()) shown[k] = &it->second;
      }
    }
  }

  // Vesper-10 surfaces covering the same area: the later one is not painted. Each message is logged once
  // while the conflict lasts.
  std::map<std::size_t, std::string> conflicts;
  if (hooks.vesper10SameArea) {
    auto isV10 = [&](std::size_t k) {
      const Surface* s = pl[k].s.get();
      return s && s->visible() && !s->occluder && shown[k] && shown[k]->type == "fx" &&
             startsWith(shown[k]->id, "m-vesper10-");
    };
    for (std::size_t k = 0; k < pl.size(); ++k) {
      if (!isV10(k)) continue;
      for (std::size_t l = 0; l < k; ++l) {
        if (conflicts.contains(l) || !isV10(l) || shown[l]->id == shown[k]->id) continue;
        const plan& a = pl[k];
        const plan& b = pl[l];
        if (b.x0 >= a.x0 + a.w || a.x0 >= b.x0 + b.w || b.y0 >= a.y0 + a.h || a.y0 >= b.y0 + b.h) continue;
        if (!hooks.vesper10SameArea(a, shown[k]->id, b, shown[l]->id, pl, f.W, f.H)) continue;
        conflicts[k] = format(
            "Zovo Vesper10: %s on '%s' was skipped - it covers the same area as %s on '%s' and both would go dark. "
            "Move one effect to a different surface.",
            shown[k]->id, a.s->name, shown[l]->id, b.s->name);
        break;
      }
    }
  }
  {
    std::vector<std::string> messages;
    std::set<std::string> now_;
    for (const auto& [k, m] : conflicts) {
      if (!r.conflictsShown.contains(m)) logf("%s", m);
      now_.insert(m);
      messages.push_back(m);
    }
    r.conflictsShown = std::move(now_);
    if (hooks.vesper10StoreConflict) hooks.vesper10StoreConflict(sc.id, messages);
  }

  const fxFamilies& fam = fxFamilyRegistry();
  const bool alias = fxModernAliasOn();
  int limit = r.workerLimit;
  RowDispatcher& pool = r.rowPool ? *r.rowPool : RowDispatcher::shared();
  if (limit <= 0) limit = std::min(16, pool.processors());
  std::vector<std::uint8_t> drewFlags;

  for (std::size_t k = 0; k < pl.size(); ++k) {
    plan& p = pl[k];  // the pass owns the plans' media caches
    if (conflicts.contains(k) || !p.s || !p.s->visible() || !shown[k]) continue;
    const Assign assign = *shown[k];  // our own copy: edits of the project cannot reach the rows
    const Surface& surf = *p.s;
    const bool isFx = assign.type == "fx", isMedia = assign.type == "media";
    const XmasEffectItem* xmasItem = isFx ? xmasItemFor(fam, assign.id) : nullptr;
    if (assign.fit == "studio-photo") continue;  // no studio picture is published in this build
    if (isFx) {
      if (hooks.zovoEffectBlackedOut && hooks.zovoEffectBlackedOut(assign.id)) continue;
      if (hooks.looksOverlayOwns && hooks.looksOverlayOwns(assign.id)) continue;
    }
    if (surf.occluder && !(isFx && fxOccluderSafe(assign.id))) continue;
    const auto surfaceStart =
        profile.prof ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};

    // The effect context.
    SurfaceHolder hold;
    fxCtx& ctx = hold.ctx;
    ctx.Live = r.livePrev.view();
    ctx.Hist = r.liveHist.view();
    ctx.Audio = audio;
    ctx.T3 = p.t3.get();
    ctx.Elements = {contentElement, &r};
    if (assign.id == "m-parkland-world") {
      r.image("citadel.png");
      r.image("harborguns.png");
    }
    if (assign.id == "m-relicrun-gates") {
      hold.material[0] = r.image("temple-sandstone.png");
      hold.material[1] = r.image("temple-sandstone-normal.png");
      hold.material[2] = r.image("temple-sandstone-ao.png");
    } else if (assign.id == "m-mansion-ballroom") {
      hold.material[0] = r.image("ghost-dancers.png");
      hold.material[1] = r.image("facade-manor.png");
    }
    for (int i = 0; i < 3; ++i) ctx.Material[static_cast<std::size_t>(i)] = hold.material[i].get();
    ctx.AI = p.ai.get();  // the plan's own copy, alive for the frame
    if (isFx) {
      hold.layout = modernLayoutFor(p, pl, f.W, f.H);
      ctx.Layout = hold.layout;
      ctx.RoomLayout = ctx.Layout;
      ctx.RoomOK = !ctx.Layout.empty() || ctx.Room || ctx.Depth || ctx.T3;
      if (ctx.RoomOK) ctx.RoomRect = {0, 0, 1, 1};
    }
    if (xmasItem) {
      hold.xmasCtx.Audio = audio;
    }
    if (assign.src && !assign.src->url.empty()) {
      hold.tags = fxTagsForMedia(assign.src->url);
      ctx.Tags = &hold.tags;
    }

    // The media picture.
    const bool hasSrc = isMedia && assign.src.has_value();
    std::int64_t serial = 0;
    bool video = false;
    if (hasSrc) {
      const MediaSrc& src = *assign.src;
      if (src.kind == "image") hold.img = r.image(src.url);
      if (src.kind == "video" || isVideoName(src.url)) {
        video = true;
        VideoFrame vf = assign.fit == "beatloop" ? r.beatVideo(src.url, clockT)
                                                  : r.videoOrFrames(src.url, clockT, &hold.alpha);
        hold.img = vf.pic;
        serial = vf.serial;
      }
      if (src.kind == "frames" || isFramesName(src.url)) {
        double hs = assign.hold_sec;
        if (!(hs >= 0) || !std::isfinite(hs)) hs = 0;
        if (hs > 0 && clockT < hs) continue;  // still on hold
        if (auto fr = r.seq(src.url, clockT - hs)) {
          hold.seq = fr;
          hold.img = fr->Img;
          video = false;
          hold.alpha = fr->Alpha ? std::span<const std::uint8_t>(*fr->Alpha) : std::span<const std::uint8_t>();
          serial = 0;
        }
      }
    }
    const RGBAPicture* img = hold.img.get();
    const bool mediaPic = isMedia && img;
    if (mediaPic && assign.fit == "living" && !assign.src->url2.empty()) hold.img2 = r.image(assign.src->url2);
    double driftZoom = 0, driftU = 0, driftV = 0;
    if (mediaPic && assign.fit == "drift") {
      driftZoom = 1.08 + 0.05 * fsin(0.35 * clockT);
      driftU = 0.02 * fsin(0.23 * clockT);
      driftV = 0.015 * fcos(0.19 * clockT);
    }
    const StudioCrop crop = assign.studio_crop.value_or(StudioCrop{});
    if (mediaPic && mediaFitCached(assign.fit)) {
      if (!p.mc || p.mc->img != hold.img || p.mc->serial != serial || p.mc->fit != assign.fit ||
          !sameCrop(p.mc->crop, crop)) {
        // A playing video replaces its picture nearly every frame: it keeps no pixels. A still reuses the
        // buffers and only clears the marks.
        if (!p.mc) p.mc = std::make_shared<mediaCache>();
        mediaCache& mc = *p.mc;
        mc.crop = crop;
        mc.img = hold.img;
        mc.serial = serial;
        mc.fit = assign.fit;
        mc.keepsPixels = !video;
        if (mc.keepsPixels) {
          mc.pix.resize(static_cast<std::size_t>(p.w * p.h * 3));
          mc.have.assign(static_cast<std::size_t>(p.w * p.h), 0);
        } else {
          mc.pix.clear();
          mc.have.clear();
        }
        mc.fresh = true;
      }
    } else {
      p.mc.reset();
    }
    mediaCache* mc = p.mc.get();

    // Colours, speed, scale, intensity.
    const rgb c1 = parseHex(assign.c1, rgb{1, 1, 1});
    const rgb c2 = parseHex(assign.c2, rgb{0, 0, 0});
    // A damaged project can hold NaN or absurd values: they are limited here, before any effect sees them. A
    // speed or scale that is not a number plays as if unset; an intensity that is not a number paints nothing.
    double speed = fxSaneLimited(nz(assign.speed, 1), 1, kFxSpeedLimit);
    const double scale = fxSaneScale(nz(assign.scale, 1));
    const bool storedInten =
        (fam.isBotanicalFX && fam.isBotanicalFX(assign.id)) || (fam.isAG100FX && fam.isAG100FX(assign.id));
    double inten = fxSaneInten(storedInten ? assign.inten : nz(assign.inten, 1));
    const fxResolved res = fxResolve(assign.id, alias, fam);
    hold.fxID = res.id;

    // Per-frame preparations of the effect families.
    if (assign.reverse) speed = -speed;
    const double t = fxSaneTime(clockT * speed);
    if (isFx) modernPrepareSurface(hold.fxID, t, scale, p.aspect, now, ctx, hold.modern);
    const AngleTerms ang = angleTerms(assign.angle);
    const auto fadeOf = showSlot().envelope;
    const double opacity = fadeOf ? fadeOf(sc.ease, clockT, sc.duration, sc.fade_in, r.noEndFade ? 0 : sc.fade_out) : 1.0;
    inten = fxSaneInten(inten * opacity);
    if (r.MaxInten > 0 && inten > r.MaxInten) inten = r.MaxInten;
    const bool isPhys = isPhysFx(assign.id);

    hold.routed = fxPlanRouted(hold.fxID, res.route, fam, alias);
    if (isFx && (hold.routed.family.info || hold.routed.raw.family.info)) {
      const FamilySurface fs{hold.fxID, 0, p.aspect, speed, scale, inten, c1, c2};
      fxPrepareFamilies(hold.routed, fs, FamilyFrame{clockT, t, now}, ctx, hold.families);
    }
    SurfacePaint sp;
    sp.pl = &p;
    sp.frame = &f;
    sp.assign = &assign;
    sp.hooks = &hooks;
    sp.mc = mc;
    sp.isPhys = isPhys;
    sp.isFx = isFx;
    sp.isMedia = isMedia;
    sp.garage = isMedia && surf.cls == "garage" && assign.garage_panels && hooks.garageShade;
    sp.kind = kindOf(assign, xmasItem != nullptr, isPhys, img, mc, res.route);
    sp.clockT = clockT;
    sp.ctx = &ctx;
    sp.xmasCtx = &hold.xmasCtx;
    sp.xmasItem = xmasItem;
    sp.speed = speed;
    sp.scale = scale;
    sp.inten = inten;
    sp.c1 = c1;
    sp.c2 = c2;
    sp.now = now;
    sp.img = img;
    sp.img2 = hold.img2.get();
    sp.mediaAlpha = hold.alpha;
    sp.driftZoom = driftZoom;
    sp.driftU = driftU;
    sp.driftV = driftV;
    sp.fit = assign.fit;
    sp.fxID = hold.fxID;
    sp.routed = &hold.routed;
    sp.angSin = ang.s;
    sp.angCos = ang.c;
    sp.fade = fade;
    sp.warpDepth = assign.depth_relief && !hold.routed.botanical && !hold.routed.ag100;
    sp.depthRelief = sp.warpDepth;

    // The rows: inline for a small surface, else in chunks on the row pool.
    const SurfaceSplit split = surfaceSplit(p.h, limit);
    const std::int64_t chunks = split.workers == 1 ? 1 : (p.h + split.chunk - 1) / split.chunk;
    drewFlags.assign(static_cast<std::size_t>(std::max<std::int64_t>(1, chunks)), 0);
    sp.drew = drewFlags;
    std::string why;
    if (!paintInputsValid(sp, &why)) {
      logf("PANIC painting rows %d-%d of a surface: %v", std::int64_t{0}, p.h, "invalid surface plan: " + why);
    } else if (split.workers == 1) {
      paintRows(sp, 0, p.h, 0);
    } else {
      pool.computeRows(static_cast<int>(chunks), std::max<std::int64_t>(p.w * p.h, 1 << 14), [&](int c) {
        const std::int64_t start = static_cast<std::int64_t>(c) * split.chunk;
        paintRows(sp, start, std::min(p.h, start + split.chunk), static_cast<std::size_t>(c));
      });
    }

    // What lit pixels: the effect id, or "video:" and the reference for a declared video.
    const bool drew = std::any_of(drewFlags.begin(), drewFlags.end(), [](std::uint8_t d) { return d != 0; });
    if (drew && !surf.occluder) {
      std::string label;
      if (isFx) {
        label = assign.id;
      } else if (isMedia && assign.src && assign.src->kind == "video") {
        label = "video:" + assign.src->url;
      }
      if (!label.empty() && std::find(f.renderedFX.begin(), f.renderedFX.end(), label) == f.renderedFX.end()) {
        f.renderedFX.push_back(std::move(label));
      }
    }
    if (mc && mc->fresh) mc->fresh = false;
    if (profile.prof && profile.samples.size() < FrameProfiler::kMaxSamples) {
      profile.samples.push_back(
          {surf.name, assign.type + ":" + assign.id, std::chrono::steady_clock::now() - surfaceStart});
    }
  }

  if (hooks.finishFrame) hooks.finishFrame(r, sc, clockT, f, fade, now);
  if (r.P) r.output().applyOutputAt(f, r.P->output);
  if (hooks.afterOutput) hooks.afterOutput(r, f);
}

}  // namespace lw
