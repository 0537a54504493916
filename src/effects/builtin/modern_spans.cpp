// Span kernels of the modern effects: a look painted over a run of pixels with the same operations in the
// same order as its per-pixel form, so every pixel gets the same bits. A run is worked in chunks and passes:
// geometry and shading in loops the compiler vectorises, the library calls (log, and atan2 where the angle
// is not settled by bounds) one per pixel between them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_group8.h"
#include "effects/builtin/modern_shade.h"
#include "effects/core/fx_span_math.h"

namespace lw {
namespace {

constexpr int kChunk = 256;

float f32(double k) { return static_cast<float>(k); }

// Pixels s .. s + n of the span, centred on the surface and in surface heights, with their radius, as the
// links work them out.
struct Centred {
  double xc[kChunk], yc[kChunk], r[kChunk];
};
[[gnu::always_inline]] inline void centre(const SpanIn& in, int s, int n, Centred& g) {
  const double* u = in.u + s;
  const double* v = in.v + s;
  for (int i = 0; i < n; ++i) {
    const double xc = (u[i] - 0.5) * in.aspect, yc = v[i] - 0.5;
    g.xc[i] = xc, g.yc[i] = yc;
    g.r[i] = std::sqrt(xc * xc + yc * yc);
  }
}

// The sine table position of arg(i, atan2(y[i], x[i])) for each pixel, where arg never decreases as the
// angle grows: settled by the angle's bounds where they agree, else by the library's angle.
template <class Arg>
[[gnu::always_inline]] inline void angleCells(const double* y, const double* x, int n, Arg arg, std::int32_t* at) {
  bool exact[kChunk];
  for (int i = 0; i < n; ++i) {
    const double th = atan2Near(y[i], x[i]);
    const fsinCell lo = fsinCellWide(arg(i, th - kAtan2Near)), hi = fsinCellWide(arg(i, th + kAtan2Near));
    at[i] = lo.at;
    exact[i] = !(atan2NearHolds(y[i], x[i]) && lo == hi);
  }
  for (int i = 0; i < n; ++i) {
    if (exact[i]) at[i] = fsinCellOf(arg(i, std::atan2(y[i], x[i]))).at;
  }
}

// m-tunnel.
__attribute__((target_clones("avx2", "default"))) void tunnel(const SpanIn& in, const fxCtx& c, rgb* out) {
  const double am = fxEffectiveAudioMul(c), a15 = 1 + (am - 1) * 0.15;
  const double t12 = 1.2 * in.t;
  Centred g;
  double L[kChunk];
  std::int32_t at[kChunk];
  for (int s = 0; s < in.n; s += kChunk) {
    const int n = std::min(kChunk, in.n - s);
    centre(in, s, n, g);
    for (int i = 0; i < n; ++i) L[i] = std::log(g.r[i] + 0.0001);
    angleCells(g.yc, g.xc, n, [&](int i, double th) { return 4 * (0.6 * th + 1.4 * L[i] - t12); }, at);
    double w[kChunk];
    for (int i = 0; i < n; ++i) w[i] = sinTable[static_cast<std::size_t>(at[i] & 8191)];
    float mixBy[kChunk], scaleBy[kChunk];
    for (int i = 0; i < n; ++i) {
      mixBy[i] = f32(0.5 + 0.5 * w[i]);
      scaleBy[i] = f32(smooth(-2.2, 0.5, L[i]) * a15 * in.inten);
    }
    rgb* o = out + s;
    for (int i = 0; i < n; ++i) o[i] = in.c1.mix(in.c2, mixBy[i]).scale(scaleBy[i]);
  }
}

// m-frost: its three noise fields a chunk at a time.
__attribute__((target_clones("avx2", "default"))) void frost(const SpanIn& in, const fxCtx& c, rgb* out) {
  const double am = fxEffectiveAudioMul(c), a10 = 1 + (am - 1) * 0.1;
  const double gr = 0.3 + 0.7 * smooth(0, 0.55, fract(in.t / 24));
  const double flicker = 0.5 + 0.5 * fsin(0.7 * in.t);
  const rgb m = in.c2.mix(in.c1, 0.5f);
  double X[kChunk], Y[kChunk], px[kChunk], py[kChunk], rim[kChunk], grain[kChunk], fine[kChunk];
  for (int s = 0; s < in.n; s += kChunk) {
    const int n = std::min(kChunk, in.n - s);
    const double* u = in.u + s;
    const double* v = in.v + s;
    for (int i = 0; i < n; ++i) X[i] = u[i] * in.aspect * in.scale, Y[i] = v[i] * in.scale;
    for (int i = 0; i < n; ++i) px[i] = 3 * X[i] + 9, py[i] = 3 * Y[i];
    fbmSpan(px, py, n, rim);
    for (int i = 0; i < n; ++i) px[i] = 5 * X[i], py[i] = 5 * Y[i];
    fbmSpan(px, py, n, grain);
    for (int i = 0; i < n; ++i) px[i] = 14 * X[i], py[i] = 14 * Y[i];
    fbmSpan(px, py, n, fine);
    rgb* o = out + s;
    for (int i = 0; i < n; ++i) {
      const double e = std::min(std::min(u[i], 1 - u[i]) * in.aspect, std::min(v[i], 1 - v[i]));
      const double cover = smooth(gr + 0.05, gr - 0.15, e + 0.18 * rim[i]);
      const double k = smooth(0.55, 0.9, 1 - std::fabs(2 * grain[i] - 1) + 0.25 * fine[i]) * a10 * cover;
      rgb col = in.c2.mix(m, f32(clamp01(1.2 * k)));
      const double sp = hash2(truncToI64(90 * X[i]), truncToI64(90 * Y[i])) >= 0.996 ? 1 : 0;
      col = col.mix(in.c1, f32(clamp01(sp * k * flicker)));
      o[i] = col.scale(f32(in.inten));
    }
  }
}

// m2-deepspace: its two nebula fields and the glow ring's noise a chunk at a time.
__attribute__((target_clones("avx2", "default"))) void deepSpace(const SpanIn& in, rgb* out) {
  const double t = in.t;
  double X[kChunk], Y[kChunk], px[kChunk], py[kChunk], na[kChunk], nb[kChunk], ring[kChunk], r[kChunk];
  for (int s = 0; s < in.n; s += kChunk) {
    const int n = std::min(kChunk, in.n - s);
    const double* u = in.u + s;
    const double* v = in.v + s;
    for (int i = 0; i < n; ++i) X[i] = u[i] * in.aspect * in.scale, Y[i] = v[i] * in.scale;
    for (int i = 0; i < n; ++i) px[i] = 0.6 * X[i] + 0.007 * t, py[i] = 0.6 * Y[i];
    fbmSpan(px, py, n, na);
    for (int i = 0; i < n; ++i) px[i] = 1.3 * X[i] - 0.005 * t, py[i] = 1.3 * Y[i] + 0.6;
    fbmSpan(px, py, n, nb);
    for (int i = 0; i < n; ++i) r[i] = fhypot((u[i] - 0.55) * in.aspect, 0.7 * (v[i] - 0.35));
    for (int i = 0; i < n; ++i) {
      px[i] = (4 * (0.5 + 0.5 * std::atan2(v[i] - 0.35, (u[i] - 0.55) * in.aspect)) + 2 * r[i]) * in.scale;
      py[i] = 0.003 * t;
    }
    fbmSpan(px, py, n, ring);
    rgb* o = out + s;
    for (int i = 0; i < n; ++i) {
      const RgbD c = deepSpaceSky(X[i], Y[i], t, na[i], nb[i], in.c1, in.c2);
      double g = std::exp(-sq(r[i] - 0.3) / 0.008) * 0.4 * ring[i];
      o[i] = tone((c.r + 0.45 * g) * in.inten, (c.g + 0.35 * g) * in.inten, (c.b + 0.65 * g) * in.inten);
    }
  }
}

}  // namespace

bool modernHasSpan8(modernFx fx) { return fx == modernFx::M2DeepSpace; }

void modernPaintSpan8(modernFx fx, const SpanIn& in, const fxCtx&, rgb* out) {
  switch (fx) {
    case modernFx::M2DeepSpace: deepSpace(in, out); break;
    default: break;
  }
}

bool modernSpan(modernFx fx, const SpanIn& in, const fxCtx& ctx, rgb* out) {
  switch (fx) {
    case modernFx::Tunnel: tunnel(in, ctx, out); return true;
    case modernFx::Frost: frost(in, ctx, out); return true;
    default: return false;
  }
}

}  // namespace lw
