#include "effects/core/fx_legacy.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "base/math_constants.h"
#include "effects/core/fx_characters.h"
#include "effects/core/fx_depth_look.h"

namespace lw {
namespace {

constexpr rgb kBlack{0, 0, 0};
constexpr rgb kWhite{1, 1, 1};

float f32(double x) { return static_cast<float>(x); }
double frac(double x) { return x - std::floor(x); }
double wrap01(double p) { return p < 0 ? p + 1 : p; }

struct KindName {
  std::string_view id;
  LegacyKind kind;
};

constexpr KindName kKinds[] = {
    {"eye", LegacyKind::Eye},         {"mouth", LegacyKind::Mouth},     {"jack", LegacyKind::Jack},
    {"bats", LegacyKind::Bats},       {"flash", LegacyKind::Flash},     {"portal", LegacyKind::Portal},
    {"plasma", LegacyKind::Plasma},   {"heart", LegacyKind::Heart},     {"moon", LegacyKind::Moon},
    {"icicles", LegacyKind::Icicles}, {"spot", LegacyKind::Spot},       {"bulbs", LegacyKind::Bulbs},
    {"fog", LegacyKind::Fog},         {"web", LegacyKind::Web},         {"gift", LegacyKind::Gift},
    {"snow", LegacyKind::Snow},       {"blood", LegacyKind::Blood},     {"candy", LegacyKind::Candy},
    {"chase", LegacyKind::Chase},     {"pulse", LegacyKind::Pulse},     {"solid", LegacyKind::Solid},
    {"toxic", LegacyKind::Toxic},     {"aurora", LegacyKind::Aurora},   {"ghosts", LegacyKind::Ghosts},
    {"haunted", LegacyKind::Haunted}, {"lightning", LegacyKind::Lightning}, {"eyes", LegacyKind::Eyes},
    {"fire", LegacyKind::Fire},       {"embers", LegacyKind::Embers},   {"stars", LegacyKind::Stars},
    {"glitter", LegacyKind::Stars},   {"twinkle", LegacyKind::Stars},   {"warm", LegacyKind::Glow},
    {"bokeh", LegacyKind::Glow},      {"pumpkin", LegacyKind::Glow},    {"frameglow", LegacyKind::Glow},
    {"outline", LegacyKind::Edge},    {"outline-xmas", LegacyKind::Edge}, {"outline-orange", LegacyKind::Edge},
};

// Depth and normal terms shared by the flat patterns.
struct Frame {
  double d, nx, ny, nz, lit, rim, uw, vw, px, py, sx, sy, L;
};

// The frame for a depth sample. flatRim, when given, is the rim of the flat normal (0, 0, 1) worked out
// before: the value the pow below gives for an unknown sample.
Frame frameFrom(const fxDepthSample& s, double u, double v, double scale, double aspect,
                const double* flatRim = nullptr) {
  Frame f;
  if (s.known) {
    f.d = s.d, f.nx = s.nx, f.ny = s.ny, f.nz = s.nz;
  } else {
    f.d = 0.35 + 0.3 * (1 - v), f.nx = 0, f.ny = 0, f.nz = 1;
  }
  f.lit = clamp01(-0.4 * f.nx + 0.55 * f.ny + 0.72 * f.nz);
  f.rim = !s.known && flatRim ? *flatRim : std::pow(clamp01(1 - std::fabs(f.nz)), 2.2);
  f.uw = u + (f.d - 0.5) * f.nx * 0.03;
  f.vw = v + (f.d - 0.5) * f.ny * 0.03;
  f.px = (f.uw - 0.5) * aspect;
  f.py = f.vw - 0.5;
  f.sx = u * aspect * scale;
  f.sy = v * scale;
  f.L = 0.7 + 0.3 * f.lit;
  return f;
}

Frame commonFrame(double u, double v, double scale, double aspect, const fxCtx& ctx) {
  return frameFrom(fxSampleRoomDepthAndNormal(u, v, ctx), u, v, scale, aspect);
}

rgb fog(const Frame& f, double t, rgb c1, rgb c2, double inten) {
  double n = fbm(2 * f.sx + 0.18 * t + 0.3 * f.nx, 2 * f.sy - 0.07 * t + 0.3 * f.ny);
  double k = (0.55 + 0.45 * (1 - f.d)) * smooth(0.25, 0.82, n) * clamp01(inten + 0.3);
  return c2.mix(c1, f32(k)).add(c1.scale(f32(0.12 * f.rim)));
}

rgb web(const Frame& f, double t, rgb c1, rgb c2) {
  double a = std::atan2(f.py, f.px);
  double r = fhypot(f.px, f.py);
  double sp = 18 * std::fabs(fsin(6 * a));
  double spokes = std::exp(-(sp * sp));
  double rg = 10 * std::fabs(fsin(28 * r));
  double rings = std::exp(-(rg * rg));
  double m = clamp01(std::max(spokes, rings * smooth(0.95, 0.75, r)));
  double k = clamp01((0.75 + 0.25 * fsin(2 * t + 6 * r) + 0.2 * f.rim) * m);
  return c2.mix(c1, f32(k));
}

rgb gift(const Frame& f, double t, rgb c1, rgb c2) {
  double ribbon = std::max(smooth(0.085, 0.055, std::fabs(f.uw - 0.5)), smooth(0.085, 0.055, std::fabs(f.vw - 0.5)));
  double shimmer = fsin(18 * f.uw + 18 * f.vw + 1.2 * t);
  double glow = std::exp(-14 * fhypot(f.px, f.py));
  return c1.scale(f32(0.72 + 0.28 * f.lit + 0.15 * shimmer))
      .mix(c2, f32(ribbon))
      .add(rgb{1, 0.95f, 0.8f}.scale(f32(0.5 * glow)));
}

rgb snow(const Frame& f, double u, double v, double t, rgb c1, rgb c2, double aspect) {
  double acc = 0;
  for (int i = 0; i < 3; ++i) {
    double s = 14 + 10 * i;
    double gy = v * s + (0.8 + 0.5 * i) * t;
    double gx = 0.55 * fsin(0.5 * t + i + 2 * v) + u * aspect * s;
    double h = hash2(floorToI64(gx), wrapAddI64(floorToI64(gy), 97 * i));
    if (h > 0.76) {
      acc = std::max(acc, (0.6 + 0.4 * f.d) * smooth(0.2, 0.04, fhypot(frac(gx) - 0.5, frac(gy) - 0.5)));
    }
  }
  return c2.mix(c1, f32(acc)).add(c1.scale(f32(0.15 * f.rim)));
}

rgb blood(double u, double v, double t, rgb c1, rgb c2, double aspect) {
  double X = 12 * u * aspect;
  std::int64_t c = truncToI64(X);
  double f = std::fabs(std::fmod(X, 1) - 0.5);
  double speed = 0.22 + 0.68 * hash2(c, 5);
  double length = clamp01(std::fmod(hash2(c, 9) + 0.18 * t, 1.5) * speed * 1.8);
  double end = length * speed + 0.05;
  double drip = smooth(0.32, 0.16, f) * smooth(end + 0.03, end - 0.02, v);
  double cq = (f - 0.08) * 16;
  double core = std::exp(-(cq * cq));
  return c2.mix(c1, f32(drip)).add(rgb{1, 0.85f, 0.85f}.scale(f32(core * drip * 0.45)));
}

rgb candy(const Frame& f, double t, rgb c1, rgb c2, double aspect) {
  double p = wrap01(std::fmod((f.uw * aspect + f.vw) * 7 - 0.65 * t, 1));
  double stripe = p < 0.05 ? 0.5 * smooth(0, 0.05, p) : (1 - smooth(0.95, 1, p)) * smooth(0.45, 0.55, p);
  double gloss = std::pow(std::max(0.0, fsin(kPi * p)), 4);
  return c1.mix(c2, f32(stripe))
      .scale(f32(0.75 + 0.25 * f.lit))
      .add(kWhite.scale(f32(gloss * 0.35 * (0.5 + 0.5 * f.lit))));
}

rgb chase(const Frame& f, double t, rgb c1, rgb c2, double aspect) {
  double p = wrap01(std::fmod((f.uw * aspect + f.vw) * 9 - 3.2 * t, 1));
  double bq = (p - 0.5) * 3.4;
  double band = std::exp(-(bq * bq));
  return c2.mix(c1, f32(band)).scale(f32(0.72 + 0.28 * f.lit)).add(c1.scale(f32(0.25 * band)));
}

rgb pulse(const Frame& f, double t, rgb c1, rgb c2, double inten, const fxCtx& ctx) {
  double bpm = ctx.TempoBPM;
  if (!(bpm > 0) || !std::isfinite(bpm)) bpm = 120;
  double r = fhypot(f.px, f.py);
  double s = fsin(3 * f.d + 2 * kPi * t * bpm / 60 - 4 * r);
  return c1.mix(c2, f32(0.5 + 0.5 * s)).scale(f32((0.65 + 0.35 * f.lit + 0.15 * f.rim) * inten));
}

rgb solid(const Frame& f, rgb c1, rgb c2, double inten) {
  return c1.mix(c2, f32(0.25 * f.rim)).scale(f32((0.62 + 0.38 * f.lit + 0.18 * f.rim) * inten));
}

rgb toxic(const Frame& f, double t, rgb c1, rgb c2) {
  double n = fbm(3 * f.sx + 0.32 * t + 1.2 * f.d, 3 * f.sy - 0.42 * t);
  double w = std::pow(0.5 + 0.5 * fsin(6 * n + 18 * f.uw - 1.5 * t), 4);
  double k = clamp01(smooth(0.32, 0.68, n) + 0.25 * w);
  return c2.mix(c1, f32(k));
}

rgb aurora(const Frame& f, double v, double t, rgb c1, rgb c2) {
  double n = fbm(1.5 * f.sx + 0.22 * t + 0.3 * f.nx, 0.8 * f.sy + 1.2 * f.d);
  double curtain = smooth(0, 0.55, 0.5 + 0.5 * fsin(4.5 * n + 3.2 * v + 0.45 * t));
  double ripple = fsin(26 * f.uw + 8 * n - 0.8 * t);
  return c1.mix(c2, f32(n)).scale(f32(curtain * (0.65 + 0.35 * ripple) * (1 - 0.42 * v) * f.L));
}

rgb fire(const Frame& f, double v, double t, rgb c1, rgb c2, bool embers) {
  double fl;
  if (embers) {
    double h = hash2(truncToI64(14 * f.sx), floorToI64(14 * f.sy + 3.2 * t));
    fl = smooth(0.91, 1, h) * (0.4 + 0.6 * v) * f.L;
  } else {
    double n = fbm(3 * f.sx + 0.4 * f.nx, 3 * f.sy - 2.4 * t + 1.5 * f.d);
    fl = clamp01(1.65 * clamp01(1.25 * v - 0.75 * n + 0.15));
  }
  return c2.mix(c1, f32(fl)).scale(f32(clamp01(1.45 * fl) * (0.75 + 0.25 * f.lit)));
}

rgb ghosts(double u, double v, double t, rgb c1, rgb c2, double aspect) {
  double acc = 0;
  for (int i = 0; i < 4; ++i) {
    double gx = std::fmod(0.1 * fsin(0.5 * t + 2 * i) + 0.2 + 0.25 * i, 1);
    double gy = std::fmod(1.2 - std::fmod(0.06 * t + 0.27 * i, 1.4), 1.4);
    double dx = (u - gx) * aspect;
    double g = smooth(0.16, 0.08, fhypot(dx, v - gy));
    if (v > gy) g = g * smooth(0, 0.3, 0.3 - (v - gy)) * smooth(0.14, 0.04, std::fabs(dx));
    acc = std::max(acc, 0.92 * g);
  }
  return c2.mix(c1, f32(acc));
}

rgb haunted(double u, double v, double t, rgb c1, rgb c2, double aspect) {
  bool cross = std::fabs(u - 0.5) < 0.02 || std::fabs(v - 0.5) < 0.02;
  double flicker = 0.8 + 0.2 * fsin(5 * t + 3 * u);
  double shadow = smooth(0.2, 0, fhypot((u - (0.5 + 0.3 * fsin(0.6 * t))) * aspect, v - 0.55));
  double k = clamp01(flicker * 0.9 * (cross ? 0.15 : 1));
  return c2.mix(c1, f32(k)).scale(f32(1 - 0.85 * shadow));
}

rgb stars(const Frame& f, double u, double v, double t, rgb c1, rgb c2, double aspect) {
  double gx = 22 * u * aspect, gy = 22 * v;
  std::int64_t ix = truncToI64(gx), iy = truncToI64(gy);
  double h = hash2(ix, iy);
  double tw = 0;
  if (h > 0.76) {
    double b = 0.5 + 0.5 * fsin(40 * h + 3.4 * t);
    tw = std::pow(b, 2);
  }
  double star = tw * smooth(0.36, 0.04, fhypot(gx - static_cast<double>(ix) - 0.5, gy - static_cast<double>(iy) - 0.5)) * f.L;
  return c2.mix(c1, f32(star)).add(kWhite.scale(f32(0.25 * star)));
}

rgb glow(const Frame& f, double t, rgb c1, rgb c2) {
  double r = fhypot(f.px, f.py);
  double flicker = fsin(5 * fbm(t, 0) + 7 * t);
  double k = clamp01(1.12 - 1.2 * r) * (0.85 + 0.15 * flicker) * f.L;
  return c2.mix(c1, f32(k)).scale(f32(0.5 + 0.5 * k + 0.15 * f.rim));
}

rgb lightning(const Frame& f, double t, rgb c1, rgb c2) {
  double cloud = fbm(2 * f.sx, 2 * f.sy + 0.35 * t);
  double fq = clamp01(2 * fsin(1.7 * t) * fsin(5.3 * t) - 0.9);
  double flash = 6 * (fq * fq);
  double bolt = fexp(-42 * std::fabs(f.uw - 0.5 - 0.22 * fsin(10 * f.vw + 7 * std::floor(1.7 * t))));
  rgb base = c2.scale(f32(0.6 * cloud * f.L));
  double k = clamp01(0.18 * flash + bolt * clamp01(flash) + 0.2 * f.rim * flash);
  return base.mix(c1, f32(k));
}

rgb edge(double u, double v, double t, rgb c1, rgb c2, double inten) {
  double e = fexp(-20 * std::min(std::min(u, 1 - u), std::min(v, 1 - v)));
  double s = fsin(2 * t + 6 * u + 6 * v);
  return c2.mix(c1, f32(0.5 + 0.5 * s)).scale(f32(e * inten));
}

rgb eyes(double u, double v, double t, rgb c1, rgb c2, double aspect) {
  double acc = 0;
  for (int i = 0; i < 5; ++i) {
    double cx = 0.15 + 0.7 * hash2(i, 1);
    double cy = 0.2 + 0.6 * hash2(i, 2);
    double open = smooth(0, 0.2, fsin(0.7 * t + 1.9 * i));
    for (double o : {-0.03, 0.03}) {
      acc = std::max(acc, open * smooth(0.028, 0.01, fhypot((u - cx - o) * aspect, (v - cy) * 3)));
    }
  }
  return c2.mix(c1, f32(acc));
}

rgb wave(double u, double t, rgb c1, rgb c2) { return c2.mix(c1, f32(0.5 + 0.5 * fsin(2 * t + 3 * u))); }

}  // namespace

namespace {

// Whether the context offers no room depth at all, so every pixel's sample is the unknown one.
bool noRoomDepth(const fxCtx& ctx) {
  return !ctx.DepthAt.fn && !ctx.Depth && ctx.Normals.empty() && !ctx.Know && !ctx.T3 && !ctx.Room3D && !ctx.Env;
}

template <class Paint>
[[gnu::always_inline]] inline void each(const double* u, const double* v, int n, rgb* out, Paint paint) {
  for (int i = 0; i < n; ++i) out[i] = paint(u[i], v[i]);
}

// The flat patterns over a span: the depth frame of each pixel, then the pattern.
template <class Paint>
[[gnu::always_inline]] inline void flatEach(const double* u, const double* v, int n, rgb* out, double scale,
                                            double aspect, const fxCtx& ctx, Paint paint) {
  if (noRoomDepth(ctx)) {
    const fxDepthSample unknown{};
    const double rim = std::pow(clamp01(1 - std::fabs(1.0)), 2.2);
    for (int i = 0; i < n; ++i) out[i] = paint(frameFrom(unknown, u[i], v[i], scale, aspect, &rim), u[i], v[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = paint(commonFrame(u[i], v[i], scale, aspect, ctx), u[i], v[i]);
  }
}

}  // namespace

void fxLegacySpan(LegacyKind kind, const double* u, const double* v, int n, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, const fxCtx& ctx, rgb* out) {
  auto each3D = [&](rgb (*fn)(double, double, double, rgb, rgb, double, double, const fxCtx&)) {
    each(u, v, n, out, [&](double U, double V) { return fn(U, V, t, c1, c2, aspect, inten, ctx); });
  };
  auto flat = [&](auto paint) { flatEach(u, v, n, out, scale, aspect, ctx, paint); };
  switch (kind) {
    case LegacyKind::Car: each(u, v, n, out, [](double, double) { return kBlack; }); return;
    case LegacyKind::Eye: each3D(fxEye3D); return;
    case LegacyKind::Mouth: each3D(fxMouth3D); return;
    case LegacyKind::Jack: each(u, v, n, out, [&](double U, double V) { return jackFace(U, V, t, c1, c2, aspect); }); return;
    case LegacyKind::Bats: each3D(fxBats3D); return;
    case LegacyKind::Flash: each3D(fxFlash3D); return;
    case LegacyKind::Portal: each3D(fxPortal3D); return;
    case LegacyKind::Plasma: each3D(fxPlasma3D); return;
    case LegacyKind::Heart: each3D(fxHeart3D); return;
    case LegacyKind::Moon: each3D(fxMoon3D); return;
    case LegacyKind::Icicles: each3D(fxIcicles3D); return;
    case LegacyKind::Spot: each3D(fxSpot3D); return;
    case LegacyKind::Bulbs: each3D(fxBulbs3D); return;
    case LegacyKind::Fog: flat([&](const Frame& f, double, double) { return fog(f, t, c1, c2, inten); }); return;
    case LegacyKind::Web: flat([&](const Frame& f, double, double) { return web(f, t, c1, c2); }); return;
    case LegacyKind::Gift: flat([&](const Frame& f, double, double) { return gift(f, t, c1, c2); }); return;
    case LegacyKind::Snow:
      flat([&](const Frame& f, double U, double V) { return snow(f, U, V, t, c1, c2, aspect); });
      return;
    case LegacyKind::Blood: each(u, v, n, out, [&](double U, double V) { return blood(U, V, t, c1, c2, aspect); }); return;
    case LegacyKind::Candy: flat([&](const Frame& f, double, double) { return candy(f, t, c1, c2, aspect); }); return;
    case LegacyKind::Chase: flat([&](const Frame& f, double, double) { return chase(f, t, c1, c2, aspect); }); return;
    case LegacyKind::Pulse: flat([&](const Frame& f, double, double) { return pulse(f, t, c1, c2, inten, ctx); }); return;
    case LegacyKind::Solid: flat([&](const Frame& f, double, double) { return solid(f, c1, c2, inten); }); return;
    case LegacyKind::Toxic: flat([&](const Frame& f, double, double) { return toxic(f, t, c1, c2); }); return;
    case LegacyKind::Aurora: flat([&](const Frame& f, double, double V) { return aurora(f, V, t, c1, c2); }); return;
    case LegacyKind::Ghosts: each(u, v, n, out, [&](double U, double V) { return ghosts(U, V, t, c1, c2, aspect); }); return;
    case LegacyKind::Haunted:
      each(u, v, n, out, [&](double U, double V) { return haunted(U, V, t, c1, c2, aspect); });
      return;
    case LegacyKind::Lightning: flat([&](const Frame& f, double, double) { return lightning(f, t, c1, c2); }); return;
    case LegacyKind::Eyes: each(u, v, n, out, [&](double U, double V) { return eyes(U, V, t, c1, c2, aspect); }); return;
    case LegacyKind::Fire: flat([&](const Frame& f, double, double V) { return fire(f, V, t, c1, c2, false); }); return;
    case LegacyKind::Embers: flat([&](const Frame& f, double, double V) { return fire(f, V, t, c1, c2, true); }); return;
    case LegacyKind::Stars:
      flat([&](const Frame& f, double U, double V) { return stars(f, U, V, t, c1, c2, aspect); });
      return;
    case LegacyKind::Glow: flat([&](const Frame& f, double, double) { return glow(f, t, c1, c2); }); return;
    case LegacyKind::Edge: each(u, v, n, out, [&](double U, double V) { return edge(U, V, t, c1, c2, inten); }); return;
    case LegacyKind::Wave: break;
  }
  each(u, v, n, out, [&](double U, double) { return wave(U, t, c1, c2); });
}

LegacyKind fxLegacyKindOf(std::string_view id) {
  std::string_view bare = id;
  if (bare.starts_with("fx:")) bare.remove_prefix(3);
  if (bare.starts_with("car-")) return LegacyKind::Car;
  for (const KindName& k : kKinds) {
    if (k.id == id) return k.kind;
  }
  return LegacyKind::Wave;
}

rgb fxLegacyPixelKind(LegacyKind kind, double u, double v, double t, rgb c1, rgb c2, double scale, double inten,
                      double aspect, const fxCtx& ctx) {
  switch (kind) {
    case LegacyKind::Car: return kBlack;
    case LegacyKind::Eye: return fxEye3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Mouth: return fxMouth3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Jack: return jackFace(u, v, t, c1, c2, aspect);
    case LegacyKind::Bats: return fxBats3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Flash: return fxFlash3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Portal: return fxPortal3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Plasma: return fxPlasma3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Heart: return fxHeart3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Moon: return fxMoon3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Icicles: return fxIcicles3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Spot: return fxSpot3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Bulbs: return fxBulbs3D(u, v, t, c1, c2, aspect, inten, ctx);
    case LegacyKind::Wave: return wave(u, t, c1, c2);
    default: break;
  }
  // The flat patterns share the depth frame. It is pure, so the painters that never read it skip it.
  const Frame f = commonFrame(u, v, scale, aspect, ctx);
  switch (kind) {
    case LegacyKind::Fog: return fog(f, t, c1, c2, inten);
    case LegacyKind::Web: return web(f, t, c1, c2);
    case LegacyKind::Gift: return gift(f, t, c1, c2);
    case LegacyKind::Snow: return snow(f, u, v, t, c1, c2, aspect);
    case LegacyKind::Blood: return blood(u, v, t, c1, c2, aspect);
    case LegacyKind::Candy: return candy(f, t, c1, c2, aspect);
    case LegacyKind::Chase: return chase(f, t, c1, c2, aspect);
    case LegacyKind::Pulse: return pulse(f, t, c1, c2, inten, ctx);
    case LegacyKind::Solid: return solid(f, c1, c2, inten);
    case LegacyKind::Toxic: return toxic(f, t, c1, c2);
    case LegacyKind::Aurora: return aurora(f, v, t, c1, c2);
    case LegacyKind::Ghosts: return ghosts(u, v, t, c1, c2, aspect);
    case LegacyKind::Haunted: return haunted(u, v, t, c1, c2, aspect);
    case LegacyKind::Lightning: return lightning(f, t, c1, c2);
    case LegacyKind::Eyes: return eyes(u, v, t, c1, c2, aspect);
    case LegacyKind::Fire: return fire(f, v, t, c1, c2, false);
    case LegacyKind::Embers: return fire(f, v, t, c1, c2, true);
    case LegacyKind::Stars: return stars(f, u, v, t, c1, c2, aspect);
    case LegacyKind::Glow: return glow(f, t, c1, c2);
    case LegacyKind::Edge: return edge(u, v, t, c1, c2, inten);
    default: return wave(u, t, c1, c2);
  }
}

}  // namespace lw

