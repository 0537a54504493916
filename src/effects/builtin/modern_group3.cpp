// The third group of modern effects: calm, abstract and watery looks.
#include <cmath>

#include "base/math_constants.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

struct G3 {
  const modernCall& a;
  double am;  // audio multiplier
  double x, y, r1, g1, b1, r2, g2, b2;
  const fxCtx& c;
};

rgb lava(const G3& g) {
  const modernCall& a = g.a;
  double F = 0;
  const lavaHoist* h = modernHoisted<lavaHoist>(g.c, a);  // the blobs' centres, when the frame has them
  for (int i = 0; i < 5; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    double xc = h ? h->xc[n] : 0.5 + 0.38 * fsin(2.1 * i + 0.23 * a.t * (1 + 0.2 * i));
    double yc = h ? h->yc[n] : 0.5 + 0.42 * fsin(0.31 * a.t * (1 + 0.15 * i) + 1.3 * i);
    double d = sq((a.u - xc) * a.aspect) + sq(a.v - yc);
    F += (0.02 + 0.006 * i) / (d + 0.004);
  }
  double Fp = F * g.am;
  double body = smooth(0.9, 1.5, Fp), glow = smooth(0.3, 0.9, Fp), core = smooth(1.5, 2.6, Fp);
  double R = ((0.5 + 0.5 * g.r1) * body + 0.05 + 0.4 * core + 0.15 * glow * g.r1) * a.inten;
  double G = ((0.1 + 0.3 * g.g1) * body + 0.35 * core) * a.inten;
  double B = (0.05 * body * g.b1 + 0.03 + 0.1 * glow * g.b2) * a.inten;
  return tone(R, G, B);
}

rgb rain(const G3& g) {
  const modernCall& a = g.a;
  double s = 0;
  for (int i = 0; i < 2; ++i) {
    double w = a.u * a.aspect * (38 + 26 * i);
    std::int64_t k = floorToI64(w);
    double h = hash2(k, i + 5);
    double p = fract(fract(7 * h + a.t * (1.4 + 1.6 * h) * (1 + 0.4 * i) * 0.55) - a.v);
    if (p < 0.16) s += smooth(0.28, 0.08, std::fabs(fract(w) - 0.5)) * sq(1 - p / 0.16) * (0.9 - 0.3 * i);
  }
  double S = s * g.am;
  return tone((0.01 + (0.45 + 0.5 * g.r1) * S) * a.inten * 1.5, (0.015 + (0.55 + 0.4 * g.g1) * S) * a.inten * 1.5,
              (0.03 + (0.7 + 0.3 * g.b1) * S) * a.inten * 1.5);
}

rgb matrix(const G3& g) {
  const modernCall& a = g.a;
  double w = a.u * a.aspect * 26, z = a.v * a.scale * 26;
  std::int64_t k = floorToI64(w), j = floorToI64(z);
  double h = hash2(k, 3);
  double H = 1.5 * fract((h + 0.5) * 0.22 * a.t + 9 * h);
  double d = H - a.v;
  if (d < 0) d += 1.5;
  if (!(d <= 1.1)) return tone(0, 0.01, 0);
  double f = fexp(-4.5 * d);
  double fx = fract(w), fy = fract(z);
  double L = 0;
  if (fx > 0.15 && fx < 0.85 && fy > 0.1 && fy < 0.9) {
    std::int64_t gx = floorToI64((fx - 0.15) / 0.7 * 3), gy = floorToI64((fy - 0.1) / 0.8 * 5);
    std::int64_t n = floorToI64(3 * a.t * (0.4 + h));
    if (hash2(wrapAddI64(wrapAddI64(gx, 7 * k), wrapMulI64(31, n)), wrapAddI64(13 * j, gy)) > 0.52) L = 1;
  }
  if (d < 0.04) {
    double m = 1.6 * L * g.am;
    return tone(0.9 * m * a.inten, m * a.inten, 0.9 * m * a.inten);
  }
  double s = f * L * g.am * a.inten * 1.3;
  return tone((0.15 + 0.85 * g.r1) * s, (0.2 + 0.8 * g.g1) * s, (0.15 + 0.85 * g.b1) * s);
}

rgb kaleido(const G3& g) {
  const modernCall& a = g.a;
  double px = (a.u - 0.5) * a.aspect, py = a.v - 0.5, r = fhypot(px, py);
  double th = std::fabs(std::fmod(std::atan2(py, px) + 2 * kPi, kPi / 3) - kPi / 6) + 0.05 * a.t;
  double p = r * fcos(th) * a.scale, q = r * fsin(th) * a.scale;
  double k = 0.5 + 0.25 * (fsin(14 * p + 0.9 * a.t) + fsin(16 * q - 0.7 * a.t) + fsin(11 * (p + q) + 0.5 * a.t) +
                           fsin(20 * r * a.scale - 1.2 * a.t));
  double m = a.inten * g.am;
  return tone((0.1 + (0.5 + 0.8 * g.r1) * k) * m, (0.05 + k * k * (0.4 + 0.8 * g.g1)) * m,
              (0.15 + (1 - k) * (0.5 + 0.8 * g.b1)) * m);
}

rgb ripples(const G3& g) {
  const modernCall& a = g.a;
  double p = 4 * g.x, q = 4 * g.y;
  std::int64_t i = floorToI64(p), j = floorToI64(q);
  double cx = static_cast<double>(i) + 0.3 + 0.4 * hash2(i, j);
  double cy = static_cast<double>(j) + 0.3 + 0.4 * hash2(wrapAddI64(i, 91), wrapAddI64(j, 17));
  double z = fract(hash2(wrapAddI64(i, 5), wrapAddI64(j, 63)) + 0.35 * a.t);
  double rho = 0.28 * z;
  double d = fhypot(p - cx, q - cy);
  double w = (fexp(-sq(d - rho) / 0.0012) + 0.5 * fexp(-sq(d - 0.62 * rho) / 0.001)) * sq(1 - z) * g.am;
  double e = 0.04 + 0.03 * fsin(3 * g.x + 0.4 * a.t);
  return tone((0.3 * e + (0.3 + 0.7 * g.r1) * w) * a.inten, (0.9 * e + (0.45 + 0.55 * g.g1) * w) * a.inten,
              (1.6 * e + (0.7 + 0.3 * g.b1) * w) * a.inten);
}

rgb caustics(const G3& g) {
  const modernCall& a = g.a;
  double p = 2.2 * g.x, q = 2.2 * g.y;
  for (int i = 0; i < 3; ++i) {
    p = p + 0.55 * fsin(i + 1.7 * q + 0.8 * a.t);
    q = q + 0.55 * fcos(1.9 * p - 0.7 * a.t + 2 * i);
  }
  double b = 1 - std::fabs(fsin(2 * p) * fsin(2 * q));
  double b2 = b * b;
  double c = b2 * b2 * b * g.am;
  double d = 0.1 * a.v + 0.12;
  return tone((0.02 + 1.4 * g.r1 * c + 0.1 * d) * a.inten, (0.12 + 1.4 * g.g1 * c + 0.5 * d) * a.inten,
              (0.2 + 1.4 * g.b1 * c + 0.9 * d) * a.inten);
}

rgb neongrid(const G3& g) {
  const modernCall& a = g.a;
  if (a.v < 0.5) {
    double s = smooth(0.2, 0.19, fhypot((a.u - 0.5) * a.aspect, a.v - 0.3)) * g.am;
    double k = smooth(0, 0.2, fsin(60 * (a.v - 0.06) + 0.5 * a.t) + 0.2 + 2 * (a.v - 0.1));
    double gr = 2 * a.v;
    return tone((0.02 + 0.25 * gr * g.r1 + s * k * (0.9 + 0.1 * g.r1)) * a.inten,
                (0.01 + 0.05 * gr + 0.45 * s * k * g.g1) * a.inten, (0.06 + 0.3 * gr * g.b2 + 0.3 * s * k) * a.inten);
  }
  double z = 1 / (a.v - 0.5 + 0.015);
  double gx = (a.u - 0.5) * a.aspect * z * 0.5, gz = 0.5 * z + 0.7 * a.t * a.scale;
  double lx = 2 * std::fabs(fract(gx) - 0.5), lz = 2 * std::fabs(fract(gz) - 0.5);
  double line = std::max(smooth(0.93, 1, lx), smooth(0.93, 1, lz));
  double f = clamp01((1.4 / z) * 3);
  double L = f * g.am * line;
  return tone((0.02 + (0.3 + 0.7 * g.r1) * L) * a.inten, 0.7 * (0.2 + 0.8 * g.g1) * L * a.inten,
              (0.05 + (0.6 + 0.4 * g.b1) * L) * a.inten);
}

rgb starfield(const G3& g) {
  const modernCall& a = g.a;
  double px = (a.u - 0.5) * a.aspect, py = a.v - 0.5, r = fhypot(px, py), th = std::atan2(py, px);
  double sb = 0;
  for (int i = 0; i < 3; ++i) {
    double n = 50 + 35 * i;
    double s = (th + kPi) / (2 * kPi) * n;
    std::int64_t k = floorToI64(s);
    double f = fract(hash2(k, i + 11) + (0.1 + 0.07 * i) * a.t * a.scale);
    double rho = 0.95 * f * f;
    double L = 0.12 * rho + 0.01;
    double dd = rho - r;
    if (dd >= 0 && dd < L) sb += smooth(0.55, 0.05, 2 * std::fabs(fract(s) - 0.5)) * (1 - dd / L) * (0.4 + 0.6 * f);
  }
  double S = sb * g.am;
  return tone((0.01 + (0.6 + 0.4 * g.r1) * S) * a.inten * 1.4, (0.012 + (0.7 + 0.3 * g.g1) * S) * a.inten * 1.4,
              (0.03 + (0.9 + 0.1 * g.b1) * S) * a.inten * 1.4);
}

}  // namespace

bool prepareLava(double t, lavaHoist& h) {
  for (int i = 0; i < 5; ++i) {
    h.xc[static_cast<std::size_t>(i)] = 0.5 + 0.38 * fsin(2.1 * i + 0.23 * t * (1 + 0.2 * i));
    h.yc[static_cast<std::size_t>(i)] = 0.5 + 0.42 * fsin(0.31 * t * (1 + 0.15 * i) + 1.3 * i);
  }
  return true;
}

fxClaim modernLink3(modernFx fx, const modernCall& a, const fxCtx* ctx) {
  static const fxCtx kZero;
  const fxCtx& c = ctx ? *ctx : kZero;
  using F = rgb (*)(const G3&);
  F paint = nullptr;
  switch (fx) {
    case modernFx::Lava: paint = lava; break;
    case modernFx::Rain: paint = rain; break;
    case modernFx::Matrix: paint = matrix; break;
    case modernFx::Kaleido: paint = kaleido; break;
    case modernFx::Ripples: paint = ripples; break;
    case modernFx::Caustics: paint = caustics; break;
    case modernFx::NeonGrid: paint = neongrid; break;
    case modernFx::Starfield: paint = starfield; break;
    default: return modernLink4(fx, a, &c);
  }
  G3 g{a, c.Audio.HasAudio ? fxEffectiveAudioMul(c) : 1.0, a.u * a.aspect * a.scale, a.v * a.scale,
       a.c1.r, a.c1.g, a.c1.b, a.c2.r, a.c2.g, a.c2.b, c};
  return {paint(g), true};
}

}  // namespace lw
