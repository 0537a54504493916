#include "render/row_painter.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "effects/core/audio_reactive.h"
#include "base/format.h"
#include "base/log.h"
#include "effects/core/fx_input_limits.h"
#include "effects/core/fx_room.h"
#include "render/frame.h"
#include "render/media_row_kernel.h"
#include "render/paint_helpers.h"
#include "render/picture_cache.h"
#include "render/plan.h"
#include "render/scene_paint.h"

namespace lw {

namespace {

constexpr rgb kBlack{0, 0, 0};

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

// Compositing a source colour into the frame, with the constants of a band.
struct Put {
  const plan* pl;
  std::uint8_t* pix;
  std::int64_t frameW;
  float op, fade, bright, audioMul;
  bool relief;

  void pixel(std::int64_t X, std::int64_t Y, std::uint8_t m, rgb col, float cs, float am, std::uint8_t& drew) const {
    const float a0 = static_cast<float>(m) / 255.0f * op * fade;
    col = col.scale(cs);
    float k = bright * a0 * audioMul;
    if (relief) k *= pl->reliefAt(X, Y);
    const float a = a0 * am;
    std::uint8_t* px = pix + static_cast<std::size_t>((Y * frameW + X) * 4);
    px[0] = blend(px[0], col.b, k, a);
    px[1] = blend(px[1], col.g, k, a);
    px[2] = blend(px[2], col.r, k, a);
    if (!drew && a > 0 && k > 0 && (col.r > 0 || col.g > 0 || col.b > 0) && (px[0] || px[1] || px[2])) drew = 1;
    px[3] = 255;
  }
};

Put putFor(const SurfacePaint& sp) {
  const plan& pl = *sp.pl;
  return {&pl,
          sp.frame->Pix.data(),
          sp.frame->W,
          static_cast<float>(pl.op),
          static_cast<float>(sp.fade),
          static_cast<float>(pl.bright),
          static_cast<float>(audioReactiveMulNow()),  // one level for the whole band
          !pl.relief.empty()};
}

void paintBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot) {
  if (mediaRowKernelFits(sp)) return paintMediaBand(sp, first, end, slot);
  const plan& pl = *sp.pl;
  Frame& f = *sp.frame;
  const double W = static_cast<double>(f.W), H = static_cast<double>(f.H);
  const bool plainH = !pl.inv && !pl.t3 && !pl.analytic;
  const bool cachedFrame = sp.mc && !sp.mc->fresh && sp.mc->keepsPixels;
  // The router gets the room position of each pixel through a copy of the shared context made once per
  // band; the shared context itself is never written.
  fxCtx local = sp.kind == PaintKind::Effect ? *sp.ctx : fxCtx{};
  const BandConsts bc{fxSaneTime(sp.clockT * sp.speed), sp.fit == "stretch"};
  const Put put = putFor(sp);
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
        if (sp.mc && sp.mc->keepsPixels) {
          std::uint8_t* c = &sp.mc->pix[bi * 3];
          c[0] = cacheByte(col.r);
          c[1] = cacheByte(col.g);
          c[2] = cacheByte(col.b);
          sp.mc->have[bi] = 1;
        } else if (sp.mc && !sp.mc->fresh) {
          col = {cacheByte(col.r) / 255.0f, cacheByte(col.g) / 255.0f, cacheByte(col.b) / 255.0f};
        }
      }
      if (sp.garage) {
        const PtOk q = pl.quadAt(xn, yn);
        if (q.ok) col = sp.hooks->garageShade(*sp.assign->garage_panels, col, q.x, q.y);
      }
      put.pixel(X, Y, m, col, cs, am, drew);
    }
  }
}

// Buffers for the covered pixels of one row, sized once per band.
struct RowRun {
  std::vector<double> u, v, ru, rv, cu, cv;
  std::vector<std::int64_t> col;  // column in the box
  std::vector<rgb> c;
  explicit RowRun(std::size_t w) : u(w), v(w), ru(w), rv(w), cu(w), cv(w), col(w), c(w) {}
};

// Effect and black surfaces, a row at a time: the row's covered pixels are gathered with their (u, v) worked
// out as the per-pixel path does, the routed plan paints them as one span, then they are composited.
void paintPlainSpanBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot);

void paintSpanBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot) {
  const plan& pl = *sp.pl;
  {
    const bool effect = sp.kind == PaintKind::Effect;
    const bool plain = !pl.inv && !pl.t3 && !pl.analytic && !(effect && sp.routed->nativeRoom) &&
                       !(effect && sp.warpDepth && sp.ctx->DepthAt.fn) && !(effect && (sp.angSin != 0 || !(sp.angCos == 1)));
    if (plain) return paintPlainSpanBand(sp, first, end, slot);
  }
  const Frame& f = *sp.frame;
  const double W = static_cast<double>(f.W), H = static_cast<double>(f.H);
  const bool plainH = !pl.inv && !pl.t3 && !pl.analytic;
  const bool effect = sp.kind == PaintKind::Effect;
  const fxCtx& ctx = *sp.ctx;
  // The router gets each pixel's room position through a copy of the shared context made once per band.
  fxCtx local = effect ? ctx : fxCtx{};
  local.HasRoomUV = effect;
  const bool rotate = sp.angSin != 0 || !(sp.angCos == 1);
  const bool warp = sp.warpDepth && ctx.DepthAt.fn;
  const bool native = effect && sp.routed->nativeRoom;
  const bool reliefHook = effect && sp.depthRelief && (ctx.DepthAt.fn || !ctx.Peers.empty()) && sp.hooks &&
                          sp.hooks->depthRelief;
  const Put put = putFor(sp);
  std::uint8_t& drew = sp.drew[slot];
  SpanIn in;
  in.clock = sp.clockT;
  in.speed = sp.speed, in.scale = sp.scale, in.inten = sp.inten, in.aspect = pl.aspect;
  in.c1 = sp.c1, in.c2 = sp.c2;
  in.now = sp.now;
  RowRun run(static_cast<std::size_t>(std::max<std::int64_t>(pl.w, 0)));
  // Each column's frame coordinate, the same for every row.
  std::vector<double> xns(run.u.size());
  for (std::size_t i = 0; i < xns.size(); ++i) xns[i] = (static_cast<double>(pl.x0 + static_cast<std::int64_t>(i)) + 0.5) / W;
  in.u = run.u.data(), in.v = run.v.data(), in.roomU = run.ru.data(), in.roomV = run.rv.data();
  for (std::int64_t y = first; y < end; ++y) {
    const std::int64_t Y = pl.y0 + y;
    const double yn = (static_cast<double>(Y) + 0.5) / H;
    std::optional<quadRowH> rowQuad;
    if (plainH) rowQuad = pl.quadRow(yn);
    const std::uint8_t* mask = &pl.mask[static_cast<std::size_t>(y * pl.w)];
    std::size_t n = 0;
    for (std::int64_t i = 0; i < pl.w; ++i) {
      if (mask[i] == 0) continue;
      if (!effect && rowQuad) {  // black: the row's homography covers every pixel, and (u, v) is not needed
        run.col[n++] = i;
        continue;
      }
      const double xn = xns[static_cast<std::size_t>(i)];
      double u, v;
      if (rowQuad) {
        const Pt p = rowQuad->at(xn);
        u = p.x, v = p.y;
      } else {
        const PtOk q = pl.quadAt(xn, yn);
        if (!q.ok) continue;
        u = q.x, v = q.y;
      }
      if (effect) {
        if (rotate) {
          const UV r = rotateUV(u, v, pl.aspect, sp.angSin, sp.angCos);
          u = r.u, v = r.v;
        }
        double wu = u, wv = v;
        if (warp) ctx.WarpUV(u, v, 0.05, wu, wv);
        double ru = xn, rv = yn;
        if (native) {
          const PtOk q = pl.photoAt(xn, yn);
          if (!q.ok) continue;  // untouched
          ru = q.x, rv = q.y;
        }
        run.u[n] = clamp01(wu), run.v[n] = clamp01(wv);
        run.ru[n] = ru, run.rv[n] = rv;
        run.cu[n] = clamp01(u), run.cv[n] = clamp01(v);
      }
      run.col[n++] = i;
    }
    if (n == 0) continue;
    if (effect) {
      in.n = static_cast<int>(n);
      fxShadeRoutedSpan(*sp.routed, in, local, run.c.data());
      if (reliefHook) {
        for (std::size_t k = 0; k < n; ++k) run.c[k] = sp.hooks->depthRelief(run.c[k], run.cu[k], run.cv[k], ctx);
      }
    } else {
      std::fill_n(run.c.begin(), n, kBlack);
    }
    for (std::size_t k = 0; k < n; ++k) {
      const std::int64_t i = run.col[k];
      put.pixel(pl.x0 + i, Y, mask[i], run.c[k], 1, 1, drew);
    }
  }
}

// Frame and surface positions of n columns of a row from the column centre c0 on: xn[i] = (c0 + i) / W
// (c0 + i is the column's centre exactly, as every term is a small whole or half number) and the row's
// homography at it. Three divisions a pixel: the AVX2 form takes four pixels at a time.
__attribute__((target_clones("avx2", "default"))) void rowPositions(const quadRowH& q, double c0, double W, int n,
                                                                     double* xn, double* qu, double* qv) {
  for (int i = 0; i < n; ++i) {
    xn[i] = (c0 + static_cast<double>(i)) / W;
    const Pt p = q.at(xn[i]);
    qu[i] = p.x, qv[i] = p.y;
  }
}

// The common case of paintSpanBand, a run of up to kMediaRun columns at a time: a plain homography with no
// rotation, depth warp or room photo. The run's (u, v) come from the row's homography in one loop over all
// its columns, the covered ones are gathered and shaded as one span (a black surface shades nothing), and
// the run is blended into the frame in one pass; every step gives the bits of the per-pixel path.
void paintPlainSpanBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot) {
  const plan& pl = *sp.pl;
  Frame& f = *sp.frame;
  const double W = static_cast<double>(f.W), H = static_cast<double>(f.H);
  const bool effect = sp.kind == PaintKind::Effect;
  const fxCtx& ctx = *sp.ctx;
  fxCtx local = effect ? ctx : fxCtx{};
  local.HasRoomUV = effect;
  const bool reliefHook = effect && sp.depthRelief && (ctx.DepthAt.fn || !ctx.Peers.empty()) && sp.hooks &&
                          sp.hooks->depthRelief;
  const MediaBlend mb = mediaBlendOf(static_cast<float>(pl.op), static_cast<float>(sp.fade),
                                     static_cast<float>(pl.bright), static_cast<float>(audioReactiveMulNow()));
  const bool relief = !pl.relief.empty();
  std::uint8_t drew = sp.drew[slot];
  SpanIn in;
  in.clock = sp.clockT;
  in.speed = sp.speed, in.scale = sp.scale, in.inten = sp.inten, in.aspect = pl.aspect;
  in.c1 = sp.c1, in.c2 = sp.c2;
  in.now = sp.now;
  double xn[kMediaRun], qu[kMediaRun], qv[kMediaRun], u[kMediaRun], v[kMediaRun], ru[kMediaRun], rv[kMediaRun];
  int at[kMediaRun];
  rgb c[kMediaRun];
  alignas(16) float bgr[4 * kMediaRun] = {};  // black until a span paints it
  float rl[kMediaRun];
  in.u = u, in.v = v, in.roomU = ru, in.roomV = rv;
  for (std::int64_t y = first; y < end; ++y) {
    const std::int64_t Y = pl.y0 + y;
    const double yn = (static_cast<double>(Y) + 0.5) / H;
    const quadRowH q = pl.quadRow(yn);
    for (std::int64_t i0 = 0; i0 < pl.w; i0 += kMediaRun) {
      const int n = static_cast<int>(std::min<std::int64_t>(kMediaRun, pl.w - i0));
      const std::uint8_t* m = &pl.mask[static_cast<std::size_t>(y * pl.w + i0)];
      int k = 0;
      for (int i = 0; i < n; ++i) k += m[i] != 0;
      if (k == 0) continue;
      if (effect) {
        // (x0 + i0 + 0.5) + i is the column's centre exactly, as every term is a small whole or half number.
        rowPositions(q, static_cast<double>(pl.x0 + i0) + 0.5, W, n, xn, qu, qv);
        const bool whole = k == n;  // every column covered: no gathering
        if (whole) {
          for (int i = 0; i < n; ++i) {
            u[i] = clamp01(qu[i]), v[i] = clamp01(qv[i]);
            ru[i] = xn[i], rv[i] = yn;
          }
        } else {
          k = 0;
          for (int i = 0; i < n; ++i) {
            if (m[i] == 0) continue;
            u[k] = clamp01(qu[i]), v[k] = clamp01(qv[i]);
            ru[k] = xn[i], rv[k] = yn;
            at[k++] = i;
          }
        }
        in.n = k;
        fxShadeRoutedSpan(*sp.routed, in, local, c);
        if (reliefHook) {
          for (int j = 0; j < k; ++j) c[j] = sp.hooks->depthRelief(c[j], u[j], v[j], ctx);
        }
        for (int j = 0; j < k; ++j) {
          float* o = bgr + 4 * (whole ? j : at[j]);
          o[0] = c[j].b, o[1] = c[j].g, o[2] = c[j].r;
        }
      }
      if (relief) {
        for (int i = 0; i < n; ++i) rl[i] = pl.reliefAt(pl.x0 + i0 + i, Y);
      }
      std::uint8_t* px = f.Pix.data() + static_cast<std::size_t>((Y * f.W + pl.x0 + i0) * 4);
      blendRow(px, m, bgr, relief ? rl : nullptr, n, mb, drew);
    }
  }
  sp.drew[slot] = drew;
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
  if (sp.mc && sp.mc->keepsPixels && (sp.mc->pix.size() != 3 * n || sp.mc->have.size() != n)) {
    return no("media cache size");
  }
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
    const bool spans = (sp.kind == PaintKind::Effect || sp.kind == PaintKind::Black) && !sp.mc && !sp.garage && !sp.isPhys;
    if (spans) {
      paintSpanBand(sp, first, end, slot);
    } else {
      paintBand(sp, first, end, slot);
    }
  } catch (const std::exception& e) {
    logf("PANIC painting rows %d-%d of a surface: %v", first, end, std::string(e.what()));
  } catch (...) {
    logf("PANIC painting rows %d-%d of a surface: %v", first, end, "unknown fault");
  }
}

}  // namespace lw
