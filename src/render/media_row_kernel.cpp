#include "render/media_row_kernel.h"

#include <algorithm>
#include <cstring>

#include "audio/audio_reactive.h"
#include "render/frame.h"
#include "render/paint_helpers.h"
#include "render/picture_decode.h"
#include "render/plan.h"
#include "render/row_painter.h"

namespace lw {

namespace {

// Pictures whose positions fit the 32-bit column and row indexes of the sampler.
constexpr std::int64_t kMaxKernelSide = std::int64_t{1} << 30;

double clamp01d(double a) { return a > 0 ? (a < 1 ? a : 1.0) : 0.0; }  // NaN -> 0

bool anyCovered(const std::uint8_t* m, int n) {
  for (int i = 0; i < n; ++i) {
    if (m[i]) return true;
  }
  return false;
}

}  // namespace

MediaFit mediaFitOf(const RGBAPicture& img, double aspect, bool stretch) {
  MediaFit f;
  f.stretch = stretch;
  f.ratio = static_cast<double>(img.w) / static_cast<double>(img.h);
  f.aspect = aspect;
  f.wide = aspect > f.ratio;
  return f;
}

void mediaRowUV(const quadRowH& q, const MediaFit& fit, double W, std::int64_t x0, int n, double* u, double* v) {
  const double h0 = q.h[0], h2 = q.h[2], h3 = q.h[3], h5 = q.h[5], h6 = q.h[6], h8 = q.h[8];
  const double uMid = q.uMid, vMid = q.vMid, wMid = q.wMid;
  const double base = static_cast<double>(x0);
  for (int i = 0; i < n; ++i) {
    const double xn = (base + static_cast<double>(i) + 0.5) / W;
    const double d = h6 * xn + wMid + h8;
    u[i] = (h0 * xn + uMid + h2) / d;
    v[i] = (h3 * xn + vMid + h5) / d;
  }
  if (fit.stretch) return;
  if (fit.wide) {
    const double k = fit.ratio / fit.aspect;
    for (int i = 0; i < n; ++i) v[i] = k * (v[i] - 0.5) + 0.5;
  } else {
    const double k = fit.aspect / fit.ratio;
    for (int i = 0; i < n; ++i) u[i] = (u[i] - 0.5) * k + 0.5;
  }
}

void sampleRow(const RGBAPicture& img, const double* u, const double* v, const std::uint8_t* use, int n, float* rgb) {
  const double wm = static_cast<double>(img.w - 1), hm = static_cast<double>(img.h - 1);
  const auto xMax = static_cast<std::int32_t>(img.w - 1), yMax = static_cast<std::int32_t>(img.h - 1);
  std::int32_t xs[kMediaRun], ys[kMediaRun];
  float fxs[kMediaRun], fys[kMediaRun];
  n = std::min(n, kMediaRun);
  for (int i = 0; i < n; ++i) {
    const double px = clamp01d(u[i]) * wm, py = clamp01d(v[i]) * hm;
    xs[i] = static_cast<std::int32_t>(px);
    ys[i] = static_cast<std::int32_t>(py);
    fxs[i] = static_cast<float>(px - static_cast<double>(xs[i]));
    fys[i] = static_cast<float>(py - static_cast<double>(ys[i]));
  }
  const std::uint8_t* pix = img.pix.data();
  const std::int64_t stride = img.stride;
  for (int i = 0; i < n; ++i) {
    if (!use[i]) continue;
    const std::int32_t x0 = xs[i], y0 = ys[i];
    const std::int32_t x1 = std::min(x0 + 1, xMax), y1 = std::min(y0 + 1, yMax);
    const float fx = fxs[i], fy = fys[i];
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const std::uint8_t* r0 = pix + y0 * stride;
    const std::uint8_t* r1 = pix + y1 * stride;
    const std::uint8_t* a = r0 + 4 * x0;
    const std::uint8_t* b = r0 + 4 * x1;
    const std::uint8_t* c = r1 + 4 * x0;
    const std::uint8_t* d = r1 + 4 * x1;
    float* o = rgb + 4 * i;
    // All four bytes, so the channels form one vector; the fourth is never read.
    for (int ch = 0; ch < 4; ++ch) {
      float s = w00 * static_cast<float>(a[ch]);
      s += w10 * static_cast<float>(b[ch]);
      s += w01 * static_cast<float>(c[ch]);
      s += w11 * static_cast<float>(d[ch]);
      o[ch] = s * 0.003921569f;
    }
  }
}

MediaBlend mediaBlendOf(float op, float fade, float bright, float audioMul) {
  MediaBlend mb;
  for (int m = 0; m < 256; ++m) {
    mb.a[m] = static_cast<float>(m) / 255.0f * op * fade;
    mb.k[m] = bright * mb.a[m] * audioMul;
  }
  return mb;
}

void blendRow(std::uint8_t* px, const std::uint8_t* m, const float* rgb, const float* relief, int n,
              const MediaBlend& mb, std::uint8_t& drew) {
  std::uint8_t lit = drew;
  for (int i = 0; i < n; ++i) {
    if (!m[i]) continue;
    const float a = mb.a[m[i]];
    float k = mb.k[m[i]];
    if (relief) k *= relief[i];
    const float* c = rgb + 4 * i;
    std::uint8_t* p = px + 4 * i;
    p[0] = blend(p[0], c[2], k, a);
    p[1] = blend(p[1], c[1], k, a);
    p[2] = blend(p[2], c[0], k, a);
    if (!lit && a > 0 && k > 0 && (c[0] > 0 || c[1] > 0 || c[2] > 0) && (p[0] || p[1] || p[2])) lit = 1;
    p[3] = 255;
  }
  drew = lit;
}

bool mediaRowKernelFits(const SurfacePaint& sp) {
  if (!sp.pl || !sp.img || sp.garage) return false;
  const plan& pl = *sp.pl;
  const mediaCache* mc = sp.mc;
  if (mc && !mc->fresh && mc->keepsPixels) return sp.kind == PaintKind::Cached || sp.kind == PaintKind::CachedPhoto;
  const bool plainH = !pl.inv && !pl.t3 && !pl.analytic;
  return plainH && (sp.kind == PaintKind::Cached || sp.kind == PaintKind::MediaFit) && sp.img->w < kMaxKernelSide &&
         sp.img->h < kMaxKernelSide;
}

void paintMediaBand(const SurfacePaint& sp, std::int64_t first, std::int64_t end, std::size_t slot) {
  const plan& pl = *sp.pl;
  Frame& f = *sp.frame;
  mediaCache* mc = sp.mc;
  const bool readBack = mc && !mc->fresh && mc->keepsPixels;
  const bool store = mc && mc->fresh && mc->keepsPixels;
  const bool requantise = mc && !mc->fresh && !mc->keepsPixels;
  const double W = static_cast<double>(f.W), H = static_cast<double>(f.H);
  const MediaFit fit = mediaFitOf(*sp.img, pl.aspect, sp.fit == "stretch");
  const MediaBlend mb = mediaBlendOf(static_cast<float>(pl.op), static_cast<float>(sp.fade),
                                     static_cast<float>(pl.bright), static_cast<float>(audioReactiveMulNow()));
  const bool relief = !pl.relief.empty();
  std::uint8_t drew = sp.drew[slot];
  double u[kMediaRun], v[kMediaRun];
  alignas(16) float rgb[4 * kMediaRun];
  float rl[kMediaRun];
  std::uint8_t cover[kMediaRun];
  for (std::int64_t y = first; y < end; ++y) {
    const std::int64_t Y = pl.y0 + y;
    const quadRowH q = pl.quadRow((static_cast<double>(Y) + 0.5) / H);
    for (std::int64_t i0 = 0; i0 < pl.w; i0 += kMediaRun) {
      const int n = static_cast<int>(std::min<std::int64_t>(kMediaRun, pl.w - i0));
      const std::size_t b0 = static_cast<std::size_t>(y * pl.w + i0);
      const std::uint8_t* m = &pl.mask[b0];
      if (!anyCovered(m, n)) continue;
      if (readBack) {
        // The pixels the fresh frame filled, with the colours it kept.
        for (int i = 0; i < n; ++i) {
          const std::uint8_t* c = &mc->pix[(b0 + static_cast<std::size_t>(i)) * 3];
          cover[i] = mc->have[b0 + static_cast<std::size_t>(i)] ? m[i] : 0;
          rgb[4 * i] = c[0] / 255.0f;
          rgb[4 * i + 1] = c[1] / 255.0f;
          rgb[4 * i + 2] = c[2] / 255.0f;
        }
        m = cover;
      } else {
        mediaRowUV(q, fit, W, pl.x0 + i0, n, u, v);
        sampleRow(*sp.img, u, v, m, n, rgb);
        if (store) {
          for (int i = 0; i < n; ++i) {
            if (!m[i]) continue;
            std::uint8_t* c = &mc->pix[(b0 + static_cast<std::size_t>(i)) * 3];
            c[0] = cacheByte(rgb[4 * i]);
            c[1] = cacheByte(rgb[4 * i + 1]);
            c[2] = cacheByte(rgb[4 * i + 2]);
            mc->have[b0 + static_cast<std::size_t>(i)] = 1;
          }
        } else if (requantise) {
          // A repeated video frame shows what a kept cache would hold.
          for (int i = 0; i < 4 * n; ++i) rgb[i] = cacheByte(rgb[i]) / 255.0f;
        }
      }
      if (relief) {
        for (int i = 0; i < n; ++i) rl[i] = pl.reliefAt(pl.x0 + i0 + i, Y);
      }
      std::uint8_t* px = f.Pix.data() + static_cast<std::size_t>((Y * f.W + pl.x0 + i0) * 4);
      blendRow(px, m, rgb, relief ? rl : nullptr, n, mb, drew);
    }
  }
  sp.drew[slot] = drew;
}

}  // namespace lw
