// The fifth group of modern effects: night and celebration looks.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/math_constants.h"
#include "effects/core/audio_reactive.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_layout_picks.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

// A spark's glow 1.6 F fexp(-d2 / 0.00035) is exactly 0 once d2 / 0.00035 passes 16, that is d2 > 0.0056; a
// squared offset along one axis above this bound (16.3 times 0.00035) proves it, whatever the other axis adds.
constexpr double kFireworksReach = 0.0057;
// Half the height of the rows a spark can reach: sqrt(0.0057) plus room for rounding.
constexpr double kFireworksBandReach = 0.0755;

struct G5 {
  const modernCall& a;
  const fxCtx& c;
  double am, x, y, r1, g1, b1;
};

rgb d0() { return tone(0.005, 0.005, 0.01); }

rgb crows(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double gl = fexp(-2.5 * (sq((a.u - 0.75) * a.aspect) + sq(a.v - 0.3)));
  double k = 0.04 + 0.1 * gl + 0.1 * std::max(0.0, g.am - 1);
  double R = 0.55 * k * (0.5 + 0.5 * g.r1), G = 0.65 * k * (0.5 + 0.5 * g.g1), B = 0.95 * k;
  std::int64_t j0 = floorToI64(g.y / 0.28);
  for (std::int64_t dj = -1; dj <= 1; ++dj) {
    std::int64_t j = wrapAddI64(j0, dj);
    double h = hash2(j, 17);
    if (h < 0.15) continue;
    double xc = fract(9 * h + (0.03 + 0.04 * h) * t) * (a.aspect * a.scale + 1.2) - 0.6;
    double yc = (static_cast<double>(j) + 0.5) * 0.28 + 0.06 * fsin(0.7 * t + 20 * h);
    double dx = (g.x - xc) / 0.2, dy = (g.y - yc) / 0.2;
    double w = fsin((3 * h + 5) * t + 10 * h);
    double ax = std::fabs(dx);
    bool body = sq(dx / 0.7) + sq(dy / 0.28) < 1;
    bool wings = ax < 1.5 && std::fabs(dy + 0.9 * ax * w * 0.9 - 0.2 * ax) < 0.14 * (1.5 - ax) / 1.5 + 0.03;
    bool head = sq((dx + 0.8) / 0.28) + sq((dy + 0.05) / 0.24) < 1;
    if (body || wings || head) {
      R = 0.004, G = 0.004, B = 0.008;
    }
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb skulls(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double p = 2 * g.x, q = 2 * g.y;
  double h = hash2(floorToI64(p), floorToI64(q));
  if (h < 0.3) return d0();
  double lx = (fract(p) - 0.5) * 0.5, ly = (fract(q) - 0.5) * 0.5 + 0.02 * fsin(0.9 * t + 20 * h);
  double sx = lx / 0.13, sy = ly / 0.13;
  double P = 0.85 + 0.15 * fsin(3 * t + 30 * h) + 0.15 * (g.am - 1);
  double gl = 0.18 * P * fexp(-0.5 * (sx * sx + sy * sy));
  double R = g.r1 * gl, G = g.g1 * gl, B = g.b1 * gl;
  double ax = std::fabs(sx);
  bool cranium = sx * sx + sq((sy + 0.15) / 1.05) < 1;
  bool jaw = ax < 0.55 && sy > 0.55 && sy < 1.1;
  if (cranium || jaw) {
    double F = 0.75 + 0.25 * (1 - ax);
    R = 0.85 * g.r1 * F * P, G = 0.9 * g.g1 * F * P, B = 0.8 * g.b1 * F * P;
    bool eye = sq((ax - 0.4) / 0.26) + sq((sy + 0.1) / 0.3) < 1;
    bool nose = sy > 0.28 && sy < 0.5 && ax < 0.4 * (sy - 0.2);
    bool gap = sy > 0.7 && sy < 1 && fract(4.5 * sx + 0.5) < 0.12;
    if (eye || nose || gap) R = 0.01, G = 0.01, B = 0.01;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb eyeblink(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double p = g.x / 0.9, q = g.y / 0.6;
  double h = hash2(floorToI64(p), floorToI64(q));
  if (h < 0.4) return d0();
  double P = 6 + 4 * h;
  double phi = std::fmod(30 * h + t, P) / P;
  double o = smooth(0, 0.08, phi) * (1 - smooth(0.7, 0.8, phi));
  if (phi > 0.9) o = 0;
  // The beat rule needs a tempo; without one the eyes keep their own clock.
  double bpm = currentBPM();
  if (bpm > 0 && std::isfinite(bpm)) {
    double beta = std::fmod(bpm * t / 60, 1.0);
    if (beta < 0.05) o = 0;
  }
  double lx = (fract(p) - 0.5) * 0.9, ly = (fract(q) - 0.5) * 0.6;
  double R = 0, G = 0, B = 0;
  for (double s : {-1.0, 1.0}) {
    double ex = (lx - 0.16 * s) / 0.1, ey = ly / (0.045 * o + 0.003);
    if (ex * ex + ey * ey < 1) {
      double k = sq(ex / 0.2) + sq(ey / 1.3) < 1 ? 0.05 : 1;
      R = g.r1 * k, G = 0.85 * g.g1 * k, B = 0.3 * g.b1 * k;
    }
    double gl = 0.25 * o * fexp(-(sq(lx - 0.16 * s) + ly * ly) / 0.004);
    R += g.r1 * gl, G += 0.8 * g.g1 * gl, B += 0.3 * g.b1 * gl;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb lanterns(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t;
  std::int64_t k = floorToI64(g.x / 0.55);
  double h = hash2(k, 4);
  double s = 0.04 * fsin(20 * h + 0.8 * t);
  double lx = g.x - (static_cast<double>(k) + 0.5) * 0.55 - s * a.v;
  double L = (0.18 + 0.4 * h) * a.scale;
  double ly = g.y - (L + 0.17);
  double F = 0.85 + 0.15 * fsin(5 * t + 40 * h) + 0.1 * (g.am - 1);
  double gl = 0.28 * F * fexp(-sq(fhypot(lx, 0.9 * ly)) / 0.05);
  double R = g.r1 * gl, G = 0.7 * g.g1 * gl, B = 0.3 * g.b1 * gl;
  if (std::fabs(lx) < 0.004 && g.y < L) R = 0.35, G = 0.3, B = 0.2;
  if (sq(lx / 0.13) + sq(ly / 0.17) < 1) {
    double Gp = F * (0.8 + 0.2 * fcos(45 * lx)) * (0.8 + 0.4 * (1 - sq(ly / 0.17)));
    R = g.r1 * Gp, G = 0.55 * g.g1 * Gp, B = 0.12 * g.b1 * Gp;
  }
  if (std::fabs(lx) < 0.05 && (std::fabs(ly + 0.17) < 0.012 || std::fabs(ly - 0.17) < 0.012)) {
    R = 0.2, G = 0.12, B = 0.02;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb moonbats(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double mx = (a.u - 0.5) * a.aspect, my = a.v - 0.5, d = fhypot(mx, my);
  double M = 0.34 * a.scale;
  double gl = 0.35 * fexp(-sq(d / (1.7 * M))) * (1 + 0.15 * (g.am - 1));
  double R = 0.01 + 0.5 * g.r1 * gl, G = 0.01 + 0.55 * g.g1 * gl, B = 0.03 + 0.7 * g.b1 * gl;
  if (d < M) {
    double m = 0.8 - 0.25 * fbm(8 * mx + 3, 8 * my) - 0.12 * d / M;
    R = g.r1 * m, G = g.g1 * m, B = 0.95 * g.b1 * m;
  }
  const moonbatsHoist* pre = modernHoisted<moonbatsHoist>(g.c, a);  // the bats' flight, when the frame has it
  for (int i = 0; i < 5; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    double h = hash2(i, 5);
    double bx = pre ? pre->bx[n]
                    : fract(4 * h + (0.05 + 0.03 * h) * t) * (1.4 * a.aspect + 0.4) - 0.2 - 0.2 * a.aspect;
    double by = pre ? pre->by[n] : 0.5 + 0.25 * fsin(0.5 * t + 2 * i) + 0.5 * (h - 0.5);
    double dx = (a.u * a.aspect - bx) / 0.07, dy = (a.v - by) / 0.07;
    double w = pre ? pre->w[n] : fsin((2 * h + 7) * t + i);
    double ax = std::fabs(dx);
    bool wings = ax < 1.8 && std::fabs(dy + 0.8 * ax * w - 0.25 * ax) < 0.18 * (1.8 - ax) / 1.8 + 0.04;
    bool body = sq(dx / 0.35) + sq(dy / 0.3) < 1;
    if (wings || body) R = 0.003, G = 0.003, B = 0.006;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb fireflies(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t;
  modernLayoutPicks scratch;
  const modernPick& lamp = modernPicksOf(g.c, scratch).lampOrScreen;
  const firefliesHoist* pre = modernHoisted<firefliesHoist>(g.c, a);  // the fireflies, when the frame has them
  double R = 0, G = 0, B = 0;
  for (int n = 0; n < 3; ++n) {
    double Gd = 1 + 0.7 * n;
    double p = 2 * Gd * g.x, q = 2 * Gd * g.y + 0.05 * n * t;
    if (lamp.ok) {
      p = p + 0.1 * lamp.mx * a.aspect * a.scale;
      q = q + 0.1 * lamp.mv * a.scale;
    }
    std::int64_t i = floorToI64(p), j = floorToI64(q);
    const firefliesHoist::Cell* cell = pre ? pre->layer[static_cast<std::size_t>(n)].around(i, j) : nullptr;
    if (cell) cell += pre->layer[static_cast<std::size_t>(n)].w + 1;  // the middle of the block
    double h = cell ? cell->h : hash2(wrapAddI64(i, 31 * n), j);
    double fx = cell ? cell->fx : static_cast<double>(i) + 0.5 + 0.35 * fsin(30 * h + 0.6 * t);
    double fy = cell ? cell->fy : static_cast<double>(j) + 0.5 + 0.35 * fcos(0.5 * t + 17 * h);
    double e = sq(p - fx) + sq(q - fy);
    double b = cell ? cell->b : smooth(0.2, 0.8, 0.5 + 0.5 * fsin(0.9 * t + 40 * h));
    double c = fexp(-e / 0.004) * b * (1 + 0.2 * (g.am - 1));
    double gl = 0.25 * fexp(-e / 0.03) * b;
    R += (0.5 * gl + c) * g.r1 + 0.3 * c;
    G += (0.7 * gl + c) * g.g1 + 0.3 * c;
    B += 0.2 * g.b1 * gl + 0.1 * c;
  }
  return tone(R * a.inten + 0.004, G * a.inten + 0.008, B * a.inten + 0.012);
}

// The hoisted form of fireworks(): shells and sparks from the frame, and only the sparks of the pixel's band
// whose squared distance along x leaves their glow non-zero.
rgb fireworksHoisted(const G5& g, const fireworksHoist& h) {
  const modernCall& a = g.a;
  double R = 0, G = 0, B = 0;
  double ux = a.u * a.aspect;
  const std::size_t band = static_cast<std::size_t>(std::min(a.v * fireworksHoist::kBands, 255.0));
  for (const fireworksHoist::Shell& sh : h.shell) {
    if (sh.rocket) {
      double d = fhypot(ux - sh.bx, a.v - sh.ry);
      double f = fexp(-d * d / 0.0004);
      R += f, G += 0.85 * f, B += 0.6 * f;
      continue;
    }
    for (std::uint64_t m = sh.band[band]; m; m &= m - 1) {
      const int s = std::countr_zero(m);
      double dx2 = sq(ux - sh.sx[s]);
      if (dx2 > kFireworksReach) continue;
      double w = 1.6 * sh.F * fexp(-(dx2 + sq(a.v - sh.sy[s])) / 0.00035);
      R += sh.J.r * w, G += sh.J.g * w, B += sh.J.b * w;
    }
  }
  double A = 1 + 0.4 * (g.am - 1);
  return tone((R * a.inten + 0.003) * A, (G * a.inten + 0.003) * A, (B * a.inten + 0.01) * A);
}

rgb fireworks(const G5& g) {
  const modernCall& a = g.a;
  if (const fireworksHoist* h = modernHoisted<fireworksHoist>(g.c, a)) {
    if (std::isfinite(a.u) && a.v >= 0 && a.v <= 1) return fireworksHoisted(g, *h);
  }
  double R = 0, G = 0, B = 0;
  double ux = a.u * a.aspect;
  for (int k = 0; k < 3; ++k) {
    double T = 3.2 * k / 3 + a.t;
    std::int64_t c = floorToI64(T / 3.2);
    double phi = (T - 3.2 * static_cast<double>(c)) / 3.2;
    double h1 = hash2(c, k + 3), h2 = hash2(wrapAddI64(c, 50), k + 9);
    double bx = (0.15 + 0.7 * h1) * a.aspect, by = 0.2 + 0.35 * h2;
    rgb64 J = jewel(static_cast<double>(c) + k);
    if (phi < 0.18) {
      double ry = 1 - (phi / 0.18) * (1 - by);
      double d = fhypot(ux - bx, a.v - ry);
      double f = fexp(-d * d / 0.0004);
      R += f, G += 0.85 * f, B += 0.6 * f;
      continue;
    }
    double e = (phi - 0.18) / 0.82;
    double Q = 0.32 * (1 - fexp(-4 * e));
    double F = sq(1 - e);
    for (int i = 0; i < 2; ++i) {
      double rho = (1 - 0.4 * i) * Q;
      for (int s = 0; s < 22; ++s) {
        double al = s / 22.0 * 2 * kPi + 0.14 * i;
        double sx = bx + 0.9 * rho * fcos(al), sy = by + 0.9 * rho * fsin(al) + 0.12 * e * e;
        double w = 1.6 * F * fexp(-(sq(ux - sx) + sq(a.v - sy)) / 0.00035);
        R += J.r * w, G += J.g * w, B += J.b * w;
      }
    }
  }
  double A = 1 + 0.4 * (g.am - 1);
  return tone((R * a.inten + 0.003) * A, (G * a.inten + 0.003) * A, (B * a.inten + 0.01) * A);
}

rgb heartbeat(const G5& g) {
  const modernCall& a = g.a;
  double phi = std::fmod(a.t, 1.2) / 1.2;
  double Bt = (fexp(-sq((phi - 0.08) / 0.05)) + 0.6 * fexp(-sq((phi - 0.28) / 0.06))) * (1 + 0.2 * (g.am - 1));
  if (g.c.Audio.HasAudio) Bt = Bt + 0.45 * g.c.Audio.BeatPulse;
  double r = fhypot((a.u - 0.5) * a.aspect, a.v - 0.5);
  double T = 0.6 + 0.4 * fbm(3 * g.x + 1, 3 * g.y - 0.1 * a.t);
  double k = smooth(0.9, 0.1, r) * (0.9 * Bt + 0.1) * T;
  return tone(1.1 * g.r1 * k * a.inten, 0.12 * g.g1 * k * a.inten, 0.1 * g.b1 * k * a.inten);
}

rgb snowflakes(const G5& g) {
  const modernCall& a = g.a;
  double t = a.t, R = 0, G = 0, B = 0;
  for (int m = 0; m < 2; ++m) {
    double Gd = 1.4 + 0.9 * m;
    double p = Gd * g.x + 0.1 * (m + 1) * t * g.am, q = Gd * g.y - (0.25 + 0.15 * m) * t;
    std::int64_t i = floorToI64(p), j = floorToI64(q);
    double h = hash2(wrapAddI64(i, 13 * m), j);
    if (h < 0.45) continue;
    double lx = fract(p) - 0.5 + 0.18 * fsin(0.8 * t + 30 * h), ly = fract(q) - 0.5;
    double r = fhypot(lx, ly);
    double th = std::atan2(ly, lx) + 0.3 * t * (h - 0.5);
    double c3 = std::fabs(fcos(3 * th));
    double A = c3 * c3 * c3;
    A = A * A;
    double F = (0.9 * A * smooth(0.32, 0, r) + fexp(-r * r / 0.004)) * (0.5 + 0.5 * h);
    R += (0.7 + 0.3 * g.r1) * F, G += (0.8 + 0.2 * g.g1) * F, B += F;
  }
  return tone(R * a.inten, G * a.inten + 0.01, B * a.inten + 0.03);
}

rgb tombstones(const G5& g) {
  const modernCall& a = g.a;
  double x = g.x, y = g.y;
  double gm = fexp(-3 * (sq((a.u - 0.25) * a.aspect) + sq(a.v - 0.25)));
  double k = 0.05 + 0.18 * gm + 0.1 * std::max(0.0, g.am - 1);
  double f = fbm(1.3 * x + 0.07 * a.t, 2 * y) * smooth(0.45, 1, a.v);
  double R = 0.6 * k + 0.168 * f * g.r1, G = 0.7 * k + 0.18 * f * g.g1, B = k + 0.245 * f * g.b1;
  std::int64_t c = floorToI64(x / 0.45);
  double h = hash2(c, 6);
  if (h > 0.25) {
    double lx = x - (static_cast<double>(c) + 0.5 + 0.15 * (h - 0.5)) * 0.45;
    double gl = (0.78 + 0.12 * hash2(c, 9)) * a.scale;
    double H = 0.16 + 0.1 * h, W = 0.09 + 0.03 * h, S = gl - H;
    double round = sq(lx / W) + sq((y - (S + W)) / W);
    bool slab = S < y && y < gl && std::fabs(lx) < W && (y > S + W || round <= 1);
    bool cap = S - W < y && y < S + W && round < 1;
    bool cross = h > 0.8 && ((std::fabs(lx) < 0.02 && gl - 0.3 < y && y < gl) ||
                             (std::fabs(lx) < 0.09 && std::fabs(y - (gl - 0.22)) < 0.02));
    if (slab || cap || cross) R = 0.006, G = 0.006, B = 0.012;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

}  // namespace

bool prepareFireworks(double t, double aspect, fireworksHoist& h) {
  for (int k = 0; k < 3; ++k) {
    fireworksHoist::Shell& sh = h.shell[static_cast<std::size_t>(k)];
    double T = 3.2 * k / 3 + t;
    std::int64_t c = floorToI64(T / 3.2);
    double phi = (T - 3.2 * static_cast<double>(c)) / 3.2;
    double h1 = hash2(c, k + 3), h2 = hash2(wrapAddI64(c, 50), k + 9);
    double bx = (0.15 + 0.7 * h1) * aspect, by = 0.2 + 0.35 * h2;
    if (phi < 0.18) {
      sh.rocket = true;
      sh.bx = bx, sh.ry = 1 - (phi / 0.18) * (1 - by);
      continue;
    }
    sh.J = jewel(static_cast<double>(c) + k);
    double e = (phi - 0.18) / 0.82;
    double Q = 0.32 * (1 - fexp(-4 * e));
    sh.F = sq(1 - e);
    for (int i = 0; i < 2; ++i) {
      double rho = (1 - 0.4 * i) * Q;
      for (int s = 0; s < 22; ++s) {
        double al = s / 22.0 * 2 * kPi + 0.14 * i;
        const std::size_t n = static_cast<std::size_t>(22 * i + s);
        sh.sx[n] = bx + 0.9 * rho * fcos(al), sh.sy[n] = by + 0.9 * rho * fsin(al) + 0.12 * e * e;
        if (!std::isfinite(sh.sx[n]) || !std::isfinite(sh.sy[n])) return false;
        // The band of rows v in [b, b + 1) / kBands holds the spark when they lie within its reach.
        for (int b = 0; b < fireworksHoist::kBands; ++b) {
          double lo = double(b) / fireworksHoist::kBands, hi = double(b + 1) / fireworksHoist::kBands;
          if (sh.sy[n] >= lo - kFireworksBandReach && sh.sy[n] <= hi + kFireworksBandReach) {
            sh.band[static_cast<std::size_t>(b)] |= std::uint64_t{1} << n;
          }
        }
      }
    }
  }
  return true;
}

bool prepareMoonbats(double t, double aspect, moonbatsHoist& pre) {
  for (int i = 0; i < 5; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    double h = hash2(i, 5);
    pre.bx[n] = fract(4 * h + (0.05 + 0.03 * h) * t) * (1.4 * aspect + 0.4) - 0.2 - 0.2 * aspect;
    pre.by[n] = 0.5 + 0.25 * fsin(0.5 * t + 2 * i) + 0.5 * (h - 0.5);
    pre.w[n] = fsin((2 * h + 7) * t + i);
  }
  return true;
}

bool prepareFireflies(double t, double scale, double aspect, firefliesHoist& pre) {
  for (int n = 0; n < 3; ++n) {
    double Gd = 1 + 0.7 * n;
    auto fill = [&](firefliesHoist::Cell& cell, std::int64_t i, std::int64_t j) {
      cell.h = hash2(wrapAddI64(i, 31 * n), j);
      double h = cell.h;
      cell.fx = static_cast<double>(i) + 0.5 + 0.35 * fsin(30 * h + 0.6 * t);
      cell.fy = static_cast<double>(j) + 0.5 + 0.35 * fcos(0.5 * t + 17 * h);
      cell.b = smooth(0.2, 0.8, 0.5 + 0.5 * fsin(0.9 * t + 40 * h));
    };
    // The cells a surface reaches, with room for the lamp's pull (up to a tenth of the surface).
    std::int64_t top = floorToI64(0.05 * n * t);
    if (!pre.layer[static_cast<std::size_t>(n)].build(-2, truncToI64((2 * Gd + 0.1) * aspect * scale) + 3, top - 2,
                                                       top + truncToI64((2 * Gd + 0.1) * scale) + 3, fill)) {
      return false;
    }
  }
  return true;
}

fxClaim modernLink5(modernFx fx, const modernCall& a, const fxCtx* ctx) {
  static const fxCtx kZero;
  const fxCtx& c = ctx ? *ctx : kZero;
  using F = rgb (*)(const G5&);
  F paint = nullptr;
  switch (fx) {
    case modernFx::Crows: paint = crows; break;
    case modernFx::Skulls: paint = skulls; break;
    case modernFx::EyeBlink: paint = eyeblink; break;
    case modernFx::Lanterns: paint = lanterns; break;
    case modernFx::MoonBats: paint = moonbats; break;
    case modernFx::Fireflies: paint = fireflies; break;
    case modernFx::Fireworks: paint = fireworks; break;
    case modernFx::Heartbeat: paint = heartbeat; break;
    case modernFx::Snowflakes: paint = snowflakes; break;
    case modernFx::Tombstones: paint = tombstones; break;
    default: return modernLink6(fx, a, &c);
  }
  G5 g{a, c, fxEffectiveAudioMul(c), a.u * a.aspect * a.scale, a.v * a.scale, a.c1.r, a.c1.g, a.c1.b};
  return {paint(g), true};
}

}  // namespace lw
