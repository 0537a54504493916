#include "render/row_painter.h"

#include <exception>

#include "effects/core/audio_reactive.h"
#include "base/format.h"
#include "base/log.h"
#include "effects/core/fx_input_limits.h"
#include "effects/core/fx_room.h"
#include "render/frame.h"
#include "render/paint_helpers.h"
#include "render/picture_cache.h"
#include "render/plan.h"
#include "render/scene_paint.h"

namespace lw {

namespace {

constexpr rgb kBlack{0, 0, 0};

// trunc(clampf(x·255)) with NaN as 0.
std::uint8_t cacheByte(float x) {
  const float v = clampf(x * 255.0f);
  if (!(v > 0)) return 0;
  return static_cast<std::uint8_t>(v);
}

rgb sampled(const RGBAPicture& img, double u, double v) {
  const RGB3 c = sampleImg(img, u, v);
  return {c.r, c.g, c.b};
}

rgb sampleCover(const SurfacePaint& sp, double u, double v, bool stretch) {
  const double a = sp.pl->aspect;
  return sampled(*sp.img, coverUPlanned(u, a, *sp.img, stretch, true),
                 coverUPlanned(v, a, *sp.img, stretch, false));
}

// What stays the same for every pixel of a surface, worked out once per band.
struct BandConsts {
  double tS = 0;         // the effect time of the sources that bypass the routers
  bool stretch = false;  // the media fit maps straight through
};

struct Source {
  rgb c;
  float cs = 1, am = 1;
  bool untouched = false;
};

Source effectPixel(const SurfacePaint& sp, fxCtx& local, double u, double v, double xn, double yn) {
  Source s;
  const plan& pl = *sp.pl;
  const fxCtx& ctx = *sp.ctx;
  if (sp.angSin != 0 || !(sp.angCos == 1)) {
    const UV r = rotateUV(u, v, pl.aspect, sp.angSin, sp.angCos);
    u = r.u;
    v = r.v;
  }
  double wu = u, wv = v;
  if (sp.warpDepth && ctx.DepthAt.fn) ctx.WarpUV(u, v, 0.05, wu, wv);
  local.RoomU = xn;
  local.RoomV = yn;
  if (sp.routed->nativeRoom) {
    const PtOk q = pl.photoAt(xn, yn);
    if (!q.ok) {
      s.untouched = true;
      return s;
    }
    local.RoomU = q.x;
    local.RoomV = q.y;
  }
  local.HasRoomUV = true;
  s.c = fxPixelRoutedPlanned(*sp.routed, sp.now, clamp01(wu), clamp01(wv), sp.clockT, sp.c1, sp.c2, sp.speed,
                             sp.scale, sp.inten, pl.aspect, local);
  if (sp.depthRelief && (ctx.DepthAt.fn || !ctx.Peers.empty()) && sp.hooks && sp.hooks->depthRelief) {
    s.c = sp.hooks->depthRelief(s.c, clamp01(u), clamp01(v), ctx);
  }
  return s;
}

Source sourcePixel(const SurfacePaint& sp, const BandConsts& bc, fxCtx& local, double u, double v, double xn,
                   double yn) {
  const plan& pl = *sp.pl;
  const ScenePaintHooks* h = sp.hooks;
  const double tS = bc.tS;
  Source s;
  switch (sp.kind) {
    case PaintKind::OpalineHeld:  // no leased engine frame in this build: excluded before the source
    case PaintKind::Phys:         // no simulation view: untouched
    case PaintKind::StudioPhoto:  // no published studio picture
      s.untouched = true;
      return s;
    case PaintKind::LivingObject: {
      const PtOk q = pl.photoAt(xn, yn);
      if (!q.ok || !h || !h->livingRoomPixel) {
        s.untouched = true;
        return s;
      }
      s.c = h->livingRoomPixel(sp.assign->id, q.x, q.y, tS, sp.c1, sp.inten);
      return s;
    }
    case PaintKind::Xmas: {
      const PtOk q = pl.photoAt(xn, yn);
      if (q.ok && h && h->xmasWorldPixel && sp.xmasItem) {
        rgb c = h->xmasWorldPixel(q.x, q.y, tS, *sp.xmasItem, *sp.xmasCtx);
        c = fxRoomReaction325(c, q.x, q.y, tS, *sp.xmasCtx);
        s.c = c.scale(static_cast<float>(sp.inten));
      }
      return s;
    }
    case PaintKind::D2ov:  // no GPU scene frame: black, composited
    case PaintKind::Black:
      return s;
    case PaintKind::GpuDoorRoom: {
      const fxFamilies& fam = *sp.routed->fam;
      if (fam.fxMansionPixelLive) {
        s.c = fam.fxMansionPixelLive("m-mansion-doors", sp.now, clamp01(u), clamp01(v), tS, sp.c1, sp.c2, sp.scale,
                                     sp.inten, pl.aspect, *sp.ctx)
                  .c;
      }
      return s;
    }
    case PaintKind::CachedPhoto:
    case PaintKind::Photo: {
      const PtOk q = pl.photoSample(xn, yn);
      s.c = sampled(*sp.img, q.x, q.y);
      return s;
    }
    case PaintKind::Cached:
    case PaintKind::MediaFit:
      s.c = sampleCover(sp, u, v, bc.stretch);
      return s;
    case PaintKind::LivingVid:
      s.c = sampleCover(sp, u, v, false)
                .scale(static_cast<float>(0.93 + 0.04 * fsin(5.1 * sp.clockT + 2 * u) +
                                          0.03 * fsin(11.3 * sp.clockT + 3 * v)));
      return s;
    case PaintKind::Living:
      if (h && h->livingPixel) s.c = h->livingPixel(*sp.img, sp.img2, u, v, sp.clockT, pl.aspect);
      return s;
    case PaintKind::Drift: {
      const double du = (u - 0.5) / sp.driftZoom + 0.5 + sp.driftU;
      const double dv = (v - 0.5) / sp.driftZoom + 0.5 + sp.driftV;
      s.c = sampleCover(sp, du, dv, false).scale(static_cast<float>(0.9 + 0.1 * fsin(1.3 * sp.clockT + 3 * u)));
      return s;
    }
    case PaintKind::CoverA: {
      const double a = pl.aspect;
      const RGBA4 p = samplePremultA(*sp.img, sp.mediaAlpha.empty() ? nullptr : sp.mediaAlpha.data(),
                                     coverUPlanned(u, a, *sp.img, false, true),
                                     coverUPlanned(v, a, *sp.img, false, false));
      s.c = {p.r, p.g, p.b};
      s.am = p.a;
      return s;
    }
    case PaintKind::PhotoStretch:
      if (h && h->mansionPhotoStretchPixel) {
        s.c = h->mansionPhotoStretchPixel(*sp.img, u, v, sp.clockT, pl.aspect, sp.inten);
      }
      return s;
    case PaintKind::Placeholder:
      s.c = {0.1f, 0.1f, 0.1f};
      return s;
    case PaintKind::Story:
      if (h && h->storyPixel) {
        s.c = h->storyPixel(pl.s ? std::string_view(pl.s->id) : std::string_view(), u, v, sp.clockT, pl.aspect,
                            sp.c1, sp.c2, sp.speed, sp.scale, sp.inten, sp.now);
      }
      return s;
    case PaintKind::Effect:
      return effectPixel(sp, local, u, v, xn, yn);
  }
  return s;
}

void paintBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot) {
  const plan& pl = *sp.pl;
  Frame& f = *sp.frame;
  const double W = static_cast<double>(f.W), H = static_cast<double>(f.H);
  const bool plainH = !pl.inv && !pl.t3 && !pl.analytic;
  const bool cachedFrame = sp.mc && !sp.mc->fresh;
  // The router gets the room position of each pixel through a copy of the shared context made once per
  // band; the shared context itself is never written.
  fxCtx local = sp.kind == PaintKind::Effect ? *sp.ctx : fxCtx{};
  const float op = static_cast<float>(pl.op), fade = static_cast<float>(sp.fade);
  const float bright = static_cast<float>(pl.bright);
  const bool relief = !pl.relief.empty();
  const BandConsts bc{fxSaneTime(sp.clockT * sp.speed), sp.fit == "stretch"};
  const float audioMul = static_cast<float>(audioReactiveMulNow());  // one level for the whole band
  std::uint8_t* pix = f.Pix.data();
  std::uint8_t& drew = sp.drew[slot];
  for (std::int64_t y = first; y < end; ++y) {
    const std::int64_t Y = pl.y0 + y;
    const double yn = (static_cast<double>(Y) + 0.5) / H;
    std::optional<quadRowH> rowQuad;
    if (plainH) rowQuad = pl.quadRow(yn);
    for (std::int64_t i = 0; i < pl.w; ++i) {
      const std::size_t bi = static_cast<std::size_t>(y * pl.w + i);
      const std::uint8_t m = pl.mask[bi];
      if (m == 0) continue;
      const std::int64_t X = pl.x0 + i;
      const double xn = (static_cast<double>(X) + 0.5) / W;
      rgb col = kBlack;
      float cs = 1, am = 1;
      if (cachedFrame) {
        if (!sp.mc->have[bi]) continue;  // the fresh frame left this pixel alone
        const std::uint8_t* c = &sp.mc->pix[bi * 3];
        col = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
      } else {
        double u = 0, v = 0;
        if (sp.kind == PaintKind::OpalineHeld) continue;  // held without a lease
        if (sp.isPhys && rowQuad) {
          // included; the simulated source finds its own position
        } else if (rowQuad) {
          const Pt p = rowQuad->at(xn);
          u = p.x;
          v = p.y;
        } else {
          const PtOk q = pl.quadAt(xn, yn);
          if (!q.ok) continue;
          u = q.x;
          v = q.y;
        }
        const Source s = sourcePixel(sp, bc, local, u, v, xn, yn);
        if (s.untouched) continue;
        col = s.c;
        cs = s.cs;
        am = s.am;
        if (sp.mc) {
          std::uint8_t* c = &sp.mc->pix[bi * 3];
          c[0] = cacheByte(col.r);
          c[1] = cacheByte(col.g);
          c[2] = cacheByte(col.b);
          sp.mc->have[bi] = 1;
        }
      }
      if (sp.garage) {
        const PtOk q = pl.quadAt(xn, yn);
        if (q.ok) col = sp.hooks->garageShade(*sp.assign->garage_panels, col, q.x, q.y);
      }
      const float a0 = static_cast<float>(m) / 255.0f * op * fade;
      col = col.scale(cs);
      float k = bright * a0 * audioMul;
      if (relief) k *= pl.reliefAt(X, Y);
      const float a = a0 * am;
      std::uint8_t* px = pix + static_cast<std::size_t>((Y * f.W + X) * 4);
      px[0] = blend(px[0], col.b, k, a);
      px[1] = blend(px[1], col.g, k, a);
      px[2] = blend(px[2], col.r, k, a);
      if (!drew && a > 0 && k > 0 && (col.r > 0 || col.g > 0 || col.b > 0) && (px[0] || px[1] || px[2])) drew = 1;
      px[3] = 255;
    }
  }
}

bool pictureValid(const RGBAPicture* p) {
  if (!p) return true;
  return p->w > 0 && p->h > 0 && p->stride >= 4 * p->w &&
         p->pix.size() >= static_cast<std::size_t>(p->stride * (p->h - 1) + 4 * p->w);
}

}  // namespace

bool livingObjectID(std::string_view id) {
  static constexpr std::string_view ids[] = {"m-candles", "m-edgerun",  "m-garland",   "m-moonlight", "pulse",
                                             "m-reflect", "m-ripples",  "m-droplets",  "m-snowflakes", "m-leaves",
                                             "m-fireplace", "m-smoke", "twinkle", "m-fireflies"};
  for (std::string_view s : ids) {
    if (id == s) return true;
  }
  return false;
}

bool paintInputsValid(const SurfacePaint& sp, std::string* why) {
  auto no = [&](const char* what) {
    if (why) *why = what;
    return false;
  };
  if (!sp.pl || !sp.frame || !sp.assign || !sp.ctx) return no("missing input");
  const plan& pl = *sp.pl;
  const Frame& f = *sp.frame;
  if (!frameBytes(f.W, f.H) || f.Pix.size() != *frameBytes(f.W, f.H)) return no("frame size");
  if (pl.w < 0 || pl.h < 0 || pl.x0 < 0 || pl.y0 < 0 || pl.x0 + pl.w > f.W || pl.y0 + pl.h > f.H) {
    return no("box outside the frame");
  }
  const auto n = static_cast<std::size_t>(pl.w * pl.h);
  if (pl.mask.size() != n) return no("mask size");
  if (sp.mc && (sp.mc->pix.size() != 3 * n || sp.mc->have.size() != n)) return no("media cache size");
  if (!pl.relief.empty() && pl.relief.size() < static_cast<std::size_t>(std::max<std::int64_t>(0, pl.rlW * pl.rlH))) {
    return no("relief size");
  }
  if (!pictureValid(sp.img) || !pictureValid(sp.img2)) return no("picture size");
  if (!sp.mediaAlpha.empty() && (!sp.img || sp.mediaAlpha.size() != static_cast<std::size_t>(sp.img->w * sp.img->h))) {
    return no("alpha size");
  }
  if (sp.drew.empty()) return no("no drew flags");
  if (sp.kind == PaintKind::Effect || sp.kind == PaintKind::GpuDoorRoom) {
    if (!sp.routed || !sp.routed->fam) return no("no router");
  }
  if (sp.kind == PaintKind::Xmas && !sp.xmasCtx) return no("no Christmas context");
  if (sp.garage && (!sp.hooks || !sp.hooks->garageShade || !sp.assign->garage_panels)) return no("garage shading");
  const bool needsImg = sp.kind == PaintKind::CachedPhoto || sp.kind == PaintKind::Cached ||
                        sp.kind == PaintKind::LivingVid || sp.kind == PaintKind::Living ||
                        sp.kind == PaintKind::Drift || sp.kind == PaintKind::Photo || sp.kind == PaintKind::CoverA ||
                        sp.kind == PaintKind::PhotoStretch || sp.kind == PaintKind::MediaFit;
  if (needsImg && !sp.img) return no("no picture");
  return true;
}

void paintRows(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot) {
  try {
    if (slot >= sp.drew.size()) throw std::out_of_range("worker slot");
    paintBand(sp, first, end, slot);
  } catch (const std::exception& e) {
    logf("PANIC painting rows %d-%d of a surface: %v", first, end, std::string(e.what()));
  } catch (...) {
    logf("PANIC painting rows %d-%d of a surface: %v", first, end, "unknown fault");
  }
}

}  // namespace lw
