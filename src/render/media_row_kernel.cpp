#include "render/media_row_kernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "effects/core/audio_reactive.h"
#include "render/frame.h"
#include "render/paint_helpers.h"
#include "media/picture_decode.h"
#include "render/plan.h"
#include "render/row_painter.h"

namespace lw {

namespace {

// Pictures whose positions fit the 32-bit column and row indexes of the sampler.
constexpr std::int64_t kMaxKernelSide = std::int64_t{1} << 30;

double clamp01d(double a) { return a > 0 ? (a < 1 ? a : 1.0) : 0.0; }  // NaN -> 0

// Four float lanes, one per channel of a pixel. Lane arithmetic is the scalar arithmetic of each channel
// (no contraction, no reassociation), so a lane gives the bits the per-channel code gives.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using U8x4 = std::uint8_t __attribute__((vector_size(4)));
// Two pixels' lanes at once, each lane as the four-lane code works it.
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));

F4 texel(const std::uint8_t* p) {
#ifdef __SSE2__
  std::int32_t word;
  std::memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i w = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
  return reinterpret_cast<F4>(_mm_cvtepi32_ps(w));
#else
  U8x4 b;
  std::memcpy(&b, p, 4);
  return __builtin_convertvector(b, F4);
#endif
}

// The first three lanes truncated to bytes (they hold 0 .. 255) and 255 as the fourth byte.
void storePixel(std::uint8_t* p, F4 v) {
#ifdef __SSE2__
  const __m128i w = _mm_cvttps_epi32(reinterpret_cast<__m128>(v));
  const __m128i b = _mm_packus_epi16(_mm_packs_epi32(w, w), w);
  const std::uint32_t word = (static_cast<std::uint32_t>(_mm_cvtsi128_si32(b)) & 0x00ffffffu) | 0xff000000u;
  std::memcpy(p, &word, 4);
#else
  const I4 b = __builtin_convertvector(v, I4);
  p[0] = static_cast<std::uint8_t>(b[0]);
  p[1] = static_cast<std::uint8_t>(b[1]);
  p[2] = static_cast<std::uint8_t>(b[2]);
  p[3] = 255;
#endif
}
F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// texel() of two pixels, side by side, into v (an output argument: an eight-lane return value would be
// passed differently with and without AVX).
[[gnu::always_inline]] inline void texel2(const std::uint8_t* p, const std::uint8_t* q, F8& v) {
#ifdef __SSE2__
  std::int32_t a, b;
  std::memcpy(&a, p, 4);
  std::memcpy(&b, q, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i w16 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), zero);
  const F4 lo = reinterpret_cast<F4>(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w16, zero)));
  const F4 hi = reinterpret_cast<F4>(_mm_cvtepi32_ps(_mm_unpackhi_epi16(w16, zero)));
#else
  const F4 lo = texel(p), hi = texel(q);
#endif
  v = __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// b / 255.0f for every byte b, as the per-pixel code divides.
const std::array<float, 256> kByteUnit = [] {
  std::array<float, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<float>(b) / 255.0f;
  return t;
}();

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

// Two divisions a pixel: the AVX2 form takes four pixels at a time.
__attribute__((target_clones("avx2", "default"))) void mediaRowUV(const quadRowH& q, const MediaFit& fit, double W,
                                                                   std::int64_t x0, int n, double* u, double* v) {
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

// The AVX2 form samples two pixels an instruction.
__attribute__((target_clones("avx2", "default"))) void sampleRow(const RGBAPicture& img, const double* u,
                                                                  const double* v, const std::uint8_t* use, int n,
                                                                  float* bgr) {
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
  auto one = [&](int i) {
    if (!use[i]) return;
    const std::int32_t x0 = xs[i], y0 = ys[i];
    const std::int32_t x1 = std::min(x0 + 1, xMax), y1 = std::min(y0 + 1, yMax);
    const float fx = fxs[i], fy = fys[i];
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const std::uint8_t* r0 = pix + y0 * stride;
    const std::uint8_t* r1 = pix + y1 * stride;
    // The four channels of a texel as one vector, accumulated in the per-channel order.
    F4 s = w00 * texel(r0 + 4 * x0);
    s += w10 * texel(r0 + 4 * x1);
    s += w01 * texel(r1 + 4 * x0);
    s += w11 * texel(r1 + 4 * x1);
    store4(bgr + 4 * i, __builtin_shuffle(s * 0.003921569f, I4{2, 1, 0, 3}));
  };
  int i = 0;
  for (; i + 1 < n; i += 2) {
    if (!(use[i] && use[i + 1])) {
      one(i), one(i + 1);
      continue;
    }
    // Two pixels side by side, each lane as one() works it.
    const std::int32_t x0 = xs[i], y0 = ys[i], X0 = xs[i + 1], Y0 = ys[i + 1];
    const std::int32_t x1 = std::min(x0 + 1, xMax), y1 = std::min(y0 + 1, yMax);
    const std::int32_t X1 = std::min(X0 + 1, xMax), Y1 = std::min(Y0 + 1, yMax);
    const float fx = fxs[i], fy = fys[i], Fx = fxs[i + 1], Fy = fys[i + 1];
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const float W00 = (1 - Fx) * (1 - Fy), W10 = Fx * (1 - Fy), W01 = (1 - Fx) * Fy, W11 = Fx * Fy;
    const std::uint8_t* r0 = pix + y0 * stride;
    const std::uint8_t* r1 = pix + y1 * stride;
    const std::uint8_t* R0 = pix + Y0 * stride;
    const std::uint8_t* R1 = pix + Y1 * stride;
    F8 t00, t10, t01, t11;
    texel2(r0 + 4 * x0, R0 + 4 * X0, t00);
    texel2(r0 + 4 * x1, R0 + 4 * X1, t10);
    texel2(r1 + 4 * x0, R1 + 4 * X0, t01);
    texel2(r1 + 4 * x1, R1 + 4 * X1, t11);
    F8 s = F8{w00, w00, w00, w00, W00, W00, W00, W00} * t00;
    s += F8{w10, w10, w10, w10, W10, W10, W10, W10} * t10;
    s += F8{w01, w01, w01, w01, W01, W01, W01, W01} * t01;
    s += F8{w11, w11, w11, w11, W11, W11, W11, W11} * t11;
    const F8 o = __builtin_shuffle(s * 0.003921569f, I8{2, 1, 0, 3, 6, 5, 4, 7});
    std::memcpy(bgr + 4 * i, &o, sizeof o);
  }
  if (i < n) one(i);
}

MediaBlend mediaBlendOf(float op, float fade, float bright, float audioMul) {
  MediaBlend mb;
  for (int m = 0; m < 256; ++m) {
    mb.a[m] = static_cast<float>(m) / 255.0f * op * fade;
    mb.k[m] = bright * mb.a[m] * audioMul;
  }
  return mb;
}

namespace {

// blend() on the four lanes of a pixel; the caller ignores the fourth.
F4 blendPixel(F4 old, F4 c, float k, float a) {
  const F4 zero{0, 0, 0, 0}, top{255, 255, 255, 255};
  F4 add = c * k * 255.0f;
  add = add < zero ? zero : add;
  add = add > top ? top : add;
  F4 val = old * (1.0f - a) + add;
  val = val > top ? top : val;
  return val > zero ? val : zero;
}

bool litPixel(const float* c, float k, float a, const std::uint8_t* p) {
  return a > 0 && k > 0 && (c[0] > 0 || c[1] > 0 || c[2] > 0) && (p[0] || p[1] || p[2]);
}

[[gnu::always_inline]] inline void blendPair(std::uint8_t* p, const float* c, float k0, float k1, float a0,
                                             float a1) {
#ifdef __SSE2__
  const __m128i zero8 = _mm_setzero_si128();
  const __m128i w16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero8);
  const F4 o0 = reinterpret_cast<F4>(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w16, zero8)));
  const F4 o1 = reinterpret_cast<F4>(_mm_cvtepi32_ps(_mm_unpackhi_epi16(w16, zero8)));
  const F8 old = __builtin_shufflevector(o0, o1, 0, 1, 2, 3, 4, 5, 6, 7);
#else
  U8x8 ob;
  std::memcpy(&ob, p, sizeof ob);
  const F8 old = __builtin_convertvector(ob, F8);
#endif
  F8 cs;
  std::memcpy(&cs, c, sizeof cs);
  const F8 k{k0, k0, k0, k0, k1, k1, k1, k1}, a{a0, a0, a0, a0, a1, a1, a1, a1};
  const F8 zero{}, top = zero + 255.0f;
  F8 add = cs * k * 255.0f;
  add = add < zero ? zero : add;
  add = add > top ? top : add;
  F8 val = old * (1.0f - a) + add;
  val = val > top ? top : val;
  val = val > zero ? val : zero;  // 0 .. 255: NaN went to 0
  const I8 w = __builtin_convertvector(val, I8);
#ifdef __SSE2__
  const __m128i lo = reinterpret_cast<__m128i>(__builtin_shufflevector(w, w, 0, 1, 2, 3));
  const __m128i hi = reinterpret_cast<__m128i>(__builtin_shufflevector(w, w, 4, 5, 6, 7));
  const __m128i b = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
  const std::uint64_t word = static_cast<std::uint64_t>(_mm_cvtsi128_si64(b)) | 0xff000000ff000000ull;
  std::memcpy(p, &word, sizeof word);
#else
  U8x8 nb = __builtin_convertvector(w, U8x8);
  nb[3] = 255;
  nb[7] = 255;
  std::memcpy(p, &nb, sizeof nb);
#endif
}

}  // namespace

// The AVX2 form blends two pixels an instruction.
__attribute__((target_clones("avx2", "default"))) void blendRow(std::uint8_t* px, const std::uint8_t* m,
                                                                 const float* bgr, const float* relief, int n,
                                                                 const MediaBlend& mb, std::uint8_t& drew) {
  std::uint8_t lit = drew;
  float ks[kMediaRun], as[kMediaRun];
  n = std::min(n, kMediaRun);
  for (int i = 0; i < n; ++i) {
    as[i] = mb.a[m[i]];
    ks[i] = mb.k[m[i]];
  }
  if (relief) {
    for (int i = 0; i < n; ++i) ks[i] *= relief[i];
  }
  auto one = [&](int i) {
    if (!m[i]) return;
    const float* c = bgr + 4 * i;
    std::uint8_t* p = px + 4 * i;
    storePixel(p, blendPixel(texel(p), load4(c), ks[i], as[i]));
    if (!lit && litPixel(c, ks[i], as[i], p)) lit = 1;
  };
  int i = 0;
  for (; i + 1 < n; i += 2) {
    if (!(m[i] && m[i + 1])) {
      one(i), one(i + 1);
      continue;
    }
    const float* c = bgr + 4 * i;
    std::uint8_t* p = px + 4 * i;
    blendPair(p, c, ks[i], ks[i + 1], as[i], as[i + 1]);
    if (!lit && (litPixel(c, ks[i], as[i], p) || litPixel(c + 4, ks[i + 1], as[i + 1], p + 4))) lit = 1;
  }
  if (i < n) one(i);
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
  alignas(16) float bgr[4 * kMediaRun];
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
        const std::uint8_t* kept = &mc->pix[b0 * 3];
        const std::uint8_t* have = &mc->have[b0];
        for (int i = 0; i < n; ++i) {
          cover[i] = have[i] ? m[i] : 0;
          if (!cover[i]) continue;
          const std::uint8_t* c = kept + 3 * i;
          store4(bgr + 4 * i, F4{kByteUnit[c[2]], kByteUnit[c[1]], kByteUnit[c[0]], 0});
        }
        m = cover;
      } else {
        mediaRowUV(q, fit, W, pl.x0 + i0, n, u, v);
        sampleRow(*sp.img, u, v, m, n, bgr);
        if (store) {
          for (int i = 0; i < n; ++i) {
            if (!m[i]) continue;
            std::uint8_t* c = &mc->pix[(b0 + static_cast<std::size_t>(i)) * 3];
            c[0] = cacheByte(bgr[4 * i + 2]);
            c[1] = cacheByte(bgr[4 * i + 1]);
            c[2] = cacheByte(bgr[4 * i]);
            mc->have[b0 + static_cast<std::size_t>(i)] = 1;
          }
        } else if (requantise) {
          // A repeated video frame shows what a kept cache would hold.
          for (int i = 0; i < n; ++i) {
            if (!m[i]) continue;
            for (int ch = 0; ch < 3; ++ch) bgr[4 * i + ch] = cacheByte(bgr[4 * i + ch]) / 255.0f;
          }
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

}  // namespace lw
