// The last group of modern effects: fog, aurora, god rays, caustics, liquid metal, frosted glass, plankton
// and the other "m2-" looks. Every effect ends with tone() of its channels times the intensity, so answers
// lie in 0..1; a colour argument counts as unset when all three channels equal 0.
#include "effects/builtin/modern_group8.h"

#include <algorithm>
#include <cmath>

#include "base/math_constants.h"
#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_column_memo.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_shade.h"
#include "effects/families/physsim/phys_ramps.h"

namespace lw {

double schlickFresnel(double cosine, double f0) { return f0 + (1 - f0) * std::pow(1 - cosine, 5); }

double miePhase(double cosine, double g) {
  double den = 4 * kPi * std::pow(1 + g * g - 2 * g * cosine, 1.5);
  if (den < 1e-9) return 1;
  return (1 - g * g) / den;
}

double beer(double a, double b) {
  if (-a * b < -16) return 0;
  return std::exp(-a * b);
}

RgbD deepSpaceSky(double X, double Y, double t, double na, double nb, rgb c1, rgb c2) {
  double R = 0.02 + 0.08 * na, G = 0.01 + 0.04 * nb, B = 0.03 + 0.12 * (0.4 * na + 0.6 * nb);
  if (!(c2.r == 0 && c2.g == 0 && c2.b == 0)) {
    R += 0.06 * c2.r * na, G += 0.04 * c2.g * nb, B += 0.07 * c2.b * (na + nb);
  }
  bool tint = !(c1.r == 0 && c1.g == 0 && c1.b == 0);
  for (int k = 0; k < 4; ++k) {
    double e = 0.004 * (1 + 0.6 * k) * t;
    double sx = (28 + 14 * k) * X + e + 7.3 * k, sy = (28 + 14 * k) * Y - 0.4 * e + 3.1 * k;
    double h = hash2(wrapAddI64(floorToI64(sx), 41 * k), wrapAddI64(floorToI64(sy), 67 * k));
    if (!(h > 0.88)) continue;
    double b = (h - 0.88) / 0.12 * (0.2 + 0.25 * k) * (0.7 + 0.3 * fsin((1.5 + 4 * h) * t + 30 * h));
    double wt = std::exp(-(sq(fract(sx) - 0.5) + sq(fract(sy) - 0.5)) * (200 + 100 * k));
    if (tint) {
      R += b * c1.r * wt, G += b * c1.g * wt, B += b * c1.b * wt;
    } else {
      R += b * wt, G += b * (0.85 + 0.2 * h) * wt, B += b * (0.9 + 0.15 * h) * wt;
    }
  }
  return {R, G, B};
}

namespace {

using rgbD = RgbD;

constexpr rgbD kNeonRain[6] = {{1.0, 0.08, 0.35}, {0.05, 0.85, 1.0}, {1.0, 0.55, 0.05},
                               {0.5, 0.2, 1.0},   {0.08, 1.0, 0.4},  {1.0, 0.9, 0.1}};

bool isSet(rgb c) { return !(c.r == 0 && c.g == 0 && c.b == 0); }

// One pixel of the link: the call plus the derived surface coordinates.
struct P8 {
  const modernCall& a;
  const modernCellFrame* cells;
  double X, Y;
  const modernHoistFrame* hoist;

  // The effect's per-frame invariants when the frame was prepared for this call.
  template <class T>
  const T* hoisted() const {
    return hoist ? hoist->For<T>(a) : nullptr;
  }
  // Lookup i of a Voronoi look: from the frame's tile when there is one.
  voronoiResult voronoi(int i, double x, double y) const {
    const voronoiHoist* h = hoisted<voronoiHoist>();
    return h ? voronoi2Prepared(x, y, &h->tile[static_cast<std::size_t>(i)]) : voronoi2(x, y);
  }
};

rgb out(const P8& p, double R, double G, double B) {
  double i = p.a.inten;
  return tone(R * i, G * i, B * i);
}

// An index from a hash in [0, 1) into a table of n entries.
std::size_t pick(double h, int n) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(truncToI64(n * h), 0, n - 1));
}

// The fog's light direction (from above, swaying) and the centre of its glow.
void fogLight(double t, volumetricFogHoist& out) {
  double lx = 0.3 * fsin(0.08 * t);
  double len = std::hypot(lx, -1.0);
  out.Lx = lx / len, out.Ly = -1 / len;
  out.cx = 0.5 + 0.15 * fsin(0.11 * t);
}

rgb volumetricFog(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, u = a.u, v = a.v, X = p.X, Y = p.Y;
  double D = clamp01((0.55 + 0.6 * fbm(0.9 * X + 0.07 * t, 0.9 * Y - 0.04 * t) +
                      0.25 * fbm(2.1 * X - 0.05 * t, 2.1 * Y + 0.08 * t)) *
                     std::exp(-3.5 * v));
  volumetricFogHoist fr;  // the light and glow of the frame
  if (const volumetricFogHoist* pre = p.hoisted<volumetricFogHoist>()) {
    fr = *pre;
  } else {
    fogLight(t, fr);
  }
  const double Lx = fr.Lx, Ly = fr.Ly;
  double c = clamp01(-(2 * a.aspect * (u - 0.5) * Lx + 2 * (v - 0.5) * Ly));
  double ph = miePhase(c, 0.65);
  double T = beer(0.6 * D, 2 * D + 3.2);
  double S = (0.22 + 3.2 * ph) * D * (1 - T);
  double d = fhypot((u - fr.cx) * a.aspect, v - 0.1) / (0.6 + 0.3 * a.scale);
  double G = std::exp(-4 * d * d);
  rgb F = rgb{0.8f, 0.87f, 0.95f}.mix(rgb{0.98f, 0.92f, 0.72f}, static_cast<float>(clamp01(1.2 * G)));
  if (isSet(a.c1)) F = F.mix(a.c1, 0.25f);
  rgb Lc = isSet(a.c2) ? a.c2 : rgb{1.0f, 0.95f, 0.8f};
  return out(p, F.r * D * (T + 0.12) + Lc.r * S * (1 + G), F.g * D * (T + 0.12) + Lc.g * S * (1 + G),
             F.b * D * (T + 0.12) + Lc.b * S * (1 + G));
}

rgb bioluminescence(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, R = 0, G = 0, B = 0;
  const bioluminescenceHoist* pre = p.hoisted<bioluminescenceHoist>();
  for (int k = 0; k < 3; ++k) {
    const bioluminescenceHoist::Layer* L = pre ? &pre->layer[static_cast<std::size_t>(k)] : nullptr;
    double f = (3 + 2 * k) * a.scale, e = (0.04 + 0.025 * k) * t;
    double x = p.X * f + 0.7 * e + (L ? L->sx : 0.3 * fsin(k + 0.11 * t));
    double y = p.Y * f - e + (L ? L->cy : 0.2 * fcos(0.09 * t + 2 * k));
    const modernCellTile* tile = p.cells ? p.cells->tiles[k].get() : nullptr;
    voronoiResult vr = voronoi2Prepared(x, y, tile);
    const bioluminescenceHoist::Cell* cell = L ? L->grid.around(floorToI64(x), floorToI64(y)) : nullptr;
    if (cell) cell += L->grid.w + 1;  // the middle of the block: the pixel's own cell
    double h = cell ? cell->h : hash2(wrapAddI64(floorToI64(x), 37 * k), wrapAddI64(floorToI64(y), 53 * k));
    double pulse = cell ? cell->pulse : 0.4 + 0.6 * std::pow(0.5 + 0.5 * fsin(20 * h + (0.8 + 1.2 * h) * t), 3);
    double w = std::exp(-16 * vr.nearest * vr.nearest) * pulse * (0.5 + 0.5 / (k + 1));
    double r, g, b;
    if (isSet(a.c1)) {
      r = 0.4 * a.c1.r, g = 0.6 * a.c1.g, b = a.c1.b;
    } else if (cell) {
      r = cell->r, g = cell->g, b = cell->b;
    } else {
      // The hue wraps round the colour circle, so the cells keep cycling however long the show runs.
      double q = fract(0.5 + 0.4 * h + 0.003 * t);
      r = clamp01(std::fabs(6 * q - 3) - 1);
      g = clamp01(2 - std::fabs(6 * q - 2));
      b = clamp01(2 - std::fabs(6 * q - 4));
    }
    R += 1.8 * w * r, G += 1.6 * w * g, B += 2.2 * w * b;
  }
  double i = a.inten;
  return tone(i * (R + static_cast<double>(0.002f)), i * (G + static_cast<double>(0.005f)),
              i * (B + static_cast<double>(0.015f)));
}

rgb caustics(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t;
  double x = 2.8 * p.X, y = 2.8 * p.Y;
  double s = 0.55 * (1 + 0.2 * fsin(0.18 * t));
  for (int k = 0; k < 4; ++k) {
    x += 0.65 * fsin(1.4 * y + 0.9 * s * t + 2.3 * k) + 0.12 * fsin(4.1 * y - s * t + k);
    y += 0.65 * fcos(1.6 * x - 0.8 * s * t + 1.7 * k) + 0.12 * fcos(3.8 * x + s * t + 3 * k);
  }
  double K = std::pow(1 - std::fabs(fsin(x) * fsin(y)), 8);
  double D = clamp01(0.8 * a.v + 0.1 + 0.1 * fsin(0.4 * t));
  rgb shallow{0.06f, 0.38f, 0.62f}, deep{0.01f, 0.12f, 0.28f};
  if (isSet(a.c1)) {
    shallow = a.c1;
    deep = a.c1.mix(rgb{0.02f, 0.05f, 0.1f}, 0.6f);
  }
  rgb W = shallow.mix(deep, static_cast<float>(D));
  double fr = schlickFresnel(1 - D, 0.04);
  float g = static_cast<float>((1.8 + fr) * K) +
            static_cast<float>(0.05 + 0.05 * fsin(8.3 * p.X + 1.7 * t) * fsin(7.1 * p.Y - 1.3 * t));
  return out(p, W.r + 1.2 * g, W.g + 1.15 * g, W.b + g);
}

// The light of fluidMetal(): its unit direction and the half vector towards a viewer straight above.
void fluidMetalLight(double t, fluidMetalHoist& out) {
  double lx = 0.5 * fcos(0.25 * t), ly = 0.3 * fsin(0.19 * t), lz = 0.8;
  double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ll, ly /= ll, lz /= ll;
  double hx = lx / 2, hy = ly / 2, hz = (lz + 1) / 2;
  double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hl, hy /= hl, hz /= hl;
  out = {lx, ly, lz, hx, hy, hz};
}

rgb fluidMetal(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, Y = p.Y;
  double w1 = fbm(1.8 * X + 0.18 * t, 1.8 * Y - 0.12 * t) - 0.5;
  double w2 = fbm(1.8 * X - 0.14 * t, 1.8 * Y + 0.16 * t) - 0.5;
  auto H = [&](double x, double y) { return fbm(2.4 * x + 0.9 * w1 + 0.08 * t, 2.4 * y + 0.9 * w2); };
  double h0 = H(X, Y);
  double nx = -(H(X + 0.004, Y) - H(X - 0.004, Y)) / 0.008;
  double ny = -(H(X, Y + 0.004) - H(X, Y - 0.004)) / 0.008;
  double nl = std::sqrt(nx * nx + ny * ny + 1);
  double Nx = nx / nl, Ny = ny / nl, Nz = 1 / nl;
  fluidMetalHoist light;
  if (const fluidMetalHoist* pre = p.hoisted<fluidMetalHoist>()) {
    light = *pre;
  } else {
    fluidMetalLight(t, light);
  }
  const double lx = light.lx, ly = light.ly, lz = light.lz, hx = light.hx, hy = light.hy, hz = light.hz;
  double diffuse = clamp01(Nx * lx + Ny * ly + Nz * lz);
  double spec = 1.8 * std::pow(clamp01(Nx * hx + Ny * hy + Nz * hz), 80);
  double fres = schlickFresnel(clamp01(Nz), 0.6);
  rgb M = isSet(a.c1) ? a.c1 : rgb{0.72f, 0.74f, 0.76f};
  double lit = 0.15 + 0.35 * diffuse;
  return out(p, M.r * lit + spec + 0.25 * fres + M.r * h0 * 0.12, M.g * lit + spec + 0.25 * fres + M.g * h0 * 0.1,
             M.b * lit + spec + 0.25 * fres + M.b * h0 * 0.08);
}

rgb aurora(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, v = a.v, R = 0, G = 0, B = 0;
  bool tint = isSet(a.c1);
  const auroraHoist* pre = p.hoisted<auroraHoist>();
  // Each curtain's noise and its two waves depend only on the column and the time.
  thread_local ColumnMemo<12, 2> memo;
  const double* col = memo.get(a.u, {X, t}, [&](double* c) {
    for (int k = 0; k < 4; ++k) {
      double fk = 12 + 4 * k;
      double n = 0.25 * fbm((0.8 + 0.3 * k) * X + (0.06 + 0.02 * k) * t, 3 * k);
      c[3 * k] = n;
      c[3 * k + 1] = 0.5 + 0.5 * fsin(fk * X + (0.3 + 0.1 * k) * t + 5 * n);
      c[3 * k + 2] = 0.6 + 0.4 * fsin(1.3 * fk * X + (0.25 + 0.08 * k) * t);
    }
  });
  for (int k = 0; k < 4; ++k) {
    const double n = col[3 * k];
    double d = v - (pre ? pre->base[static_cast<std::size_t>(k)] : 0.2 + 0.12 * k + 0.08 * fsin(2 * k + (0.14 + 0.05 * k) * t)) - n;
    double w = clamp01(1 - 6 * d) * smooth(0, 0.35, d + 0.35) * col[3 * k + 1] * col[3 * k + 2] * (0.5 + 0.5 / (k + 1));
    double h = clamp01(d + 0.1);
    double low = clamp01(1 - 2 * h), mid = clamp01(1 - 2 * std::fabs(2 * h - 0.5)), high = clamp01(2 * h - 0.3);
    if (tint) {
      low = 0.6 * low + 0.4 * a.c1.r;
      mid = 0.6 * mid + 0.4 * a.c1.g;
      high = 0.6 * high + 0.4 * a.c1.b;
    }
    R += 1.8 * low * w, G += 2 * mid * w, B += 1.6 * high * w;
  }
  double s = hash2(truncToI64(80 * a.u * a.aspect), truncToI64(80 * v));
  if (s > 0.97) {
    double q = (s - 0.97) / 0.03 * (0.4 + 0.6 * fsin(40 * s + 2 * t));
    R += 0.7 * q, G += 0.85 * q, B += q;
  }
  B += 0.008;
  return out(p, R, G, B);
}

rgb godRay(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, u = a.u, v = a.v;
  double sx = 0.5 + 0.2 * fsin(0.09 * t), sy = 0.08 + 0.05 * fsin(0.13 * t);
  double dx = u - sx, dy = (v - sy) / a.aspect;
  double ang = std::atan2(dy, a.aspect * dx), r = fhypot(a.aspect * dx, dy);
  double shaft = (0.5 + 0.5 * fsin(0.8 * fbm(2 * ang, 0.12 * t) + 14 * ang)) * std::exp(-2.5 * r * r) *
                 (0.4 + 0.6 * (0.5 + 0.5 * fbm(1.8 * u + 0.04 * t, 1.8 * v - 0.03 * t)));
  double motes = 0;
  for (int k = 0; k < 3; ++k) {
    double fx = fract(60 * u + (0.03 + 0.02 * k) * t + 3.7 * k);
    double fy = fract(60 * v - (0.08 + 0.01 * k) * t + 2.1 * k);
    double h = hash2(truncToI64(60 * fx), wrapAddI64(truncToI64(60 * fy), 97 * k));
    if (h > 0.96) motes += std::exp(-800 * (sq(fx - 0.5) + sq(fy - 0.5))) * (h - 0.96) / 0.04;
  }
  rgb L = isSet(a.c1) ? a.c1 : rgb{1.0f, 0.9f, 0.65f};
  return out(p, 0.55 + 0.25 * (1 - v) + 1.4 * L.r * shaft + 0.8 * motes,
             0.65 + 0.15 * (1 - v) + 1.2 * L.g * shaft + 0.7 * motes,
             0.82 + 0.08 * (1 - v) + 0.9 * L.b * shaft + 0.5 * motes);
}

rgb vortex(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t;
  double px = (a.u - 0.5) * a.aspect, py = a.v - 0.5;
  double r = fhypot(px, py), ang = std::atan2(py, px);
  double arms = std::pow(0.5 + 0.5 * fsin(3 * ang - 18 * r - 3 * t), 3);
  double core = std::exp(-3.5 * r);
  double ring = 0.35 * std::exp(-sq(r - 0.22) / 0.008);
  double eye = 0.9 * std::exp(-80 * sq(r + 0.18 * fbm(3 * ang + 0.2 * t, 8 * r)));
  double R = 0.7 * eye + 0.3 * core * arms, G = 0.5 * eye + 0.15 * core * arms, B = eye + ring + core * arms;
  if (isSet(a.c1)) {
    R = R / 2 + 0.5 * core * a.c1.r;
    G = G / 2 + 0.5 * core * a.c1.g;
    B = B / 2 + 0.5 * core * a.c1.b;
  }
  return out(p, R, G, B);
}

rgb neonRain(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, u = a.u, v = a.v, X = p.X, R = 0, G = 0, B = 0;
  for (int k = 0; k < 4; ++k) {
    double xc = (32 + 18 * k) * u * a.aspect;
    std::int64_t i = floorToI64(xc);
    double h = hash2(i, k + 101);
    double head = fract(7 * h + 0.6 * (1.2 + 2 * h) * t);
    double dv = fract(head - v);
    if (!(dv < 0.18)) continue;
    double w = smooth(0.22, 0.04, std::fabs(fract(xc) - 0.5)) * sq(1 - dv / 0.18);
    const rgbD& P = kNeonRain[pick(hash2(i, k + 7), 6)];
    R += P.r * w * (0.6 + 0.5 * k), G += P.g * w * (0.65 + 0.4 * k), B += P.b * w * (0.7 + 0.35 * k);
  }
  if (v > 0.72) {
    double f = 1 - (v - 0.72) / 0.28;
    double refl = clamp01((0.4 + 0.6 * fsin(14 * X + 3.1 * t) * fsin(8.7 * X - 2.3 * t)) * 0.65 * f * f);
    const rgbD& P = kNeonRain[pick(hash2(truncToI64(8 * X), 0), 6)];
    R += 0.7 * refl * P.r, G += 0.7 * refl * P.g, B += 0.7 * refl * P.b;
  }
  double amb = 0.012 + 0.008 * fsin(0.7 * t + 3 * u);
  if (isSet(a.c2)) amb *= (static_cast<double>(a.c2.r) + a.c2.g + a.c2.b) / 3;
  return out(p, R + amb, G + amb, B + amb);
}

rgb deepSpace(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, Y = p.Y, u = a.u, v = a.v;
  double na = fbm(0.6 * X + 0.007 * t, 0.6 * Y), nb = fbm(1.3 * X - 0.005 * t, 1.3 * Y + 0.6);
  RgbD c = deepSpaceSky(X, Y, t, na, nb, a.c1, a.c2);
  double r = fhypot((u - 0.55) * a.aspect, 0.7 * (v - 0.35));
  double g = std::exp(-sq(r - 0.3) / 0.008) * 0.4 *
             fbm((4 * (0.5 + 0.5 * std::atan2(v - 0.35, (u - 0.55) * a.aspect)) + 2 * r) * a.scale, 0.003 * t);
  return out(p, c.r + 0.45 * g, c.g + 0.35 * g, c.b + 0.65 * g);
}

rgb inkMarble(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, x = 1.6 * p.X, y = 1.6 * p.Y;
  for (int k = 0; k < 5; ++k) {
    x += 0.4 * fsin(1.9 * k + 2.1 * y + 0.06 * t * (1 + 0.3 * k)) + 0.08 * fcos(4.3 * x + 0.04 * t);
    y += 0.4 * fcos(1.8 * x - 0.07 * t * (1 + 0.2 * k) + 2.7 * k) + 0.08 * fsin(3.9 * y - 0.05 * t);
  }
  double m = 0.5 + 0.5 * fsin(3 * x + 2 * y);
  double R, G, B;
  if (isSet(a.c1) && isSet(a.c2)) {
    rgb c = a.c1.mix(a.c2, static_cast<float>(m));
    R = c.r, G = c.g, B = c.b;
  } else if (m < 0.25) {
    double s = 4 * m;
    R = 0.05 * s, G = 0.03 * s, B = 0.02 * s;
  } else if (m < 0.5) {
    double s = 4 * (m - 0.25);
    R = 0.05 + 0.8 * s, G = 0.03 + 0.55 * s, B = 0.02 + 0.05 * s;
  } else if (m < 0.75) {
    double s = 4 * (m - 0.5);
    R = 0.85 - 0.55 * s, G = 0.58 - 0.45 * s, B = 0.07 + 0.6 * s;
  } else {
    double s = 4 * (m - 0.75);
    R = 0.3 + 0.65 * s, G = 0.13 + 0.82 * s, B = 0.67 + 0.28 * s;
  }
  double veins = 0.35 * std::exp(-0.3 * sq(3 * fcos(3 * x + 2 * y)));
  return out(p, R + veins, G + veins, B + veins);
}

rgb lavaFloor(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t;
  double f = clamp01(1.8 * a.v + 0.3);
  double x = 3.2 * p.X, y = 2.8 * p.Y;
  double E = p.voronoi(0, x + 0.01 * t, y + 0.008 * t).gap;
  double crack = smooth(0.14 * f, 0, E) * (0.7 + 0.3 * fsin(0.35 * t + 0.5 * x));
  double heat = clamp01(0.5 + 0.5 * fbm(0.5 * x - 0.3 * t, 0.5 * y) + 0.3 * (1 - f));
  rgb L = physLavaRamp(heat);
  double glow = 0.6 * std::exp(-30 * E * E) * (1 - f);
  double cr = 0.08 + 0.8 * glow * L.r, cg = 0.05 + 0.4 * glow * L.g, cb = 0.04 + 0.1 * glow * L.b;
  double shim = 0.92 + 0.08 * fsin(1.3 * t + 0.3 * x);
  return out(p, (cr * (1 - crack) + L.r * crack) * shim, (cg * (1 - crack) + L.g * crack) * shim,
             (cb * (1 - crack) + L.b * crack) * shim);
}

rgb noctiluca(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, Y = p.Y, v = a.v, sum = 0;
  for (int k = 0; k < 4; ++k) {
    sum += fsin((1.2 + 0.7 * k) * X + (0.5 + 0.3 * k) * Y - (1.4 + 0.35 * k) * t) * 0.5 / (1 + 0.4 * k);
  }
  double shore = 0.55 + 0.08 * sum;
  double below = v > shore ? 1 : 0;
  double edge = std::pow(clamp01(1 - 14 * std::fabs(v - shore)), 3) * (0.7 + 0.3 * fsin(5 * t + 4 * X));
  double foam = 0.6 * std::exp(-80 * sq(v - shore));
  return out(p, 0.04 * (1 - below) + 0.05 * edge + 0.7 * foam, 0.12 + 0.25 * below + edge + 0.9 * foam,
             0.3 + 0.45 * below + 0.8 * edge + foam);
}

rgb phosphene(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t;
  double px = (a.u - 0.5) * a.aspect, py = a.v - 0.5;
  double r = fhypot(px, py), ang = std::atan2(py, px);
  double rings = 0.5 + 0.5 * fsin((14 + 4 * fsin(0.22 * t)) * r - 2.1 * t);
  double spokes = 0.5 + 0.5 * fsin((8 + 2 * fsin(0.17 * t)) * ang + 0.8 * t);
  double hr = 0.55 + 0.45 * fsin(0.18 * t), hg = 0.55 + 0.45 * fsin(0.18 * t + 2.1),
         hb = 0.75 + 0.25 * fsin(0.18 * t + 4.2);
  if (isSet(a.c1)) {
    hr = (hr + a.c1.r) / 2, hg = (hg + a.c1.g) / 2, hb = (hb + a.c1.b) / 2;
  }
  double k = 0.9 * rings * spokes * clamp01(1 - 1.4 * r);
  return out(p, hr * k, hg * k, hb * k);
}

rgb biomechanic(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, x = 3.5 * p.X, y = 3.5 * p.Y;
  double F = p.voronoi(0, x + 0.05 * t, y + 0.04 * t).nearest;
  double E = p.voronoi(1, 2.1 * x - 0.03 * t, 2.1 * y + 0.02 * t).gap;
  double tube = 0.8 * std::exp(-sq(F - 0.25) / 0.01) * (0.5 + 0.5 * fsin(30 * F - 5 * t));
  double n = 0.5 + 0.5 * fbm(2.4 * p.X + 0.06 * t, 2.4 * p.Y - 0.05 * t);
  double rivet = 0;
  if (E < 0.08) {
    rivet = 0.9 * smooth(0.15, 0, fhypot(fract(2.1 * x - 0.03 * t) - 0.5, fract(2.1 * y + 0.02 * t) - 0.5));
  }
  double tr = 0.9, tg = 0.55, tb = 0.05;
  if (isSet(a.c1)) tr = a.c1.r, tg = a.c1.g, tb = a.c1.b;
  return out(p, 0.15 + 0.12 * n + 0.6 * rivet + tube * tr, 0.14 + 0.1 * n + 0.5 * rivet + tube * tg,
             0.16 + 0.11 * n + 0.4 * rivet + tube * tb);
}

rgb crystalline(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, x = 4.5 * p.X, y = 4.5 * p.Y;
  double E = p.voronoi(0, x, y).gap;
  std::int64_t gx = floorToI64(x), gy = floorToI64(y);
  double h = hash2(gx, gy), h5 = hash2(wrapAddI64(gx, 5), gy);
  double u2 = a.u + 0.015 * (h - 0.5) * (1 - 2 * E), v2 = a.v + 0.015 * (h5 - 0.5) * (1 - 2 * E);
  double X2 = 4.5 * u2 * a.aspect * a.scale, Y2 = 4.5 * v2 * a.scale;
  double tr = 0.7 + 0.3 * fsin(6 * h + 0.2 * t), tg = 0.5 + 0.5 * fcos(4 * h + 0.15 * t),
         tb = 0.9 + 0.1 * fsin(8 * h - 0.1 * t);
  if (isSet(a.c1)) {
    tr = 0.4 * a.c1.r + 0.6 * tr, tg = 0.4 * a.c1.g + 0.6 * tg, tb = 0.4 * a.c1.b + 0.6 * tb;
  }
  double lx = 0.7 * fcos(0.22 * t), ly = 0.4 * fsin(0.18 * t) - 0.7;
  double b = fbm(0.5 * X2, 0.5 * Y2) - 0.5;
  double shade = clamp01(0.6 - lx * b - 0.5 * ly * (1 - b));
  double glint = 0.6 * std::exp(-60 * E * E);
  double sparkle = 0.5 * std::pow(clamp01(shade + 0.2), 12);
  double k = 0.3 + 0.7 * shade;
  return out(p, tr * k + glint * 0.8 + sparkle, tg * k + glint * 0.9 + sparkle, tb * k + glint * 1.0 + sparkle);
}

rgb holographic(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, Y = p.Y;
  double ang = std::atan2(a.v - 0.5, (a.u - 0.5) * a.aspect);
  double n = 0.5 * fbm(1.4 * X + 0.08 * t, 1.4 * Y - 0.06 * t);
  double hr = 0.5 + 0.5 * fsin(2 * (0.8 * ang + 4 * n + 0.15 * t));
  double hg = 0.5 + 0.5 * fsin(2 * (0.9 * ang + 5.5 * n + 0.12 * t));
  double hb = 0.5 + 0.5 * fsin(2 * (1.1 * ang + 7 * n + 0.1 * t));
  double grid = 0.5 * ((0.5 + 0.5 * fsin(120 * X + 0.5 * t)) + (0.5 + 0.5 * fcos(140 * Y - 0.3 * t)));
  double scan = 0.92 + 0.08 * fsin(80 * Y + 12 * t);
  double R = (0.6 * hr + 0.4 * grid) * scan, G = (0.6 * hg + 0.4 * grid) * scan, B = (0.6 * hb + 0.4 * grid) * scan;
  if (isSet(a.c1)) {
    R = 0.7 * R + 0.3 * a.c1.r, G = 0.7 * G + 0.3 * a.c1.g, B = 0.7 * B + 0.3 * a.c1.b;
  }
  double hot = 0.4 * std::pow(clamp01(1 - fhypot((a.u - 0.3) * a.aspect, a.v - 0.25) / 0.45), 3);
  return out(p, R + hot, G + hot, B + hot);
}

rgb frostedGlass(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, Y = p.Y, u = a.u, v = a.v;
  double fa = fbm(5.5 * X + 0.02 * t, 12 * Y), fb = fbm(11 * X + 0.01 * t, 22 * Y);
  double frost = clamp01(1.3 * (0.7 * fa + 0.3 * fb));
  double gr = 0.75 + 0.1 * fsin(2 * X + 0.05 * t), gg = 0.88 + 0.06 * fcos(3 * Y - 0.04 * t), gb = 0.98;
  if (isSet(a.c2)) {
    gr = 0.6 * gr + 0.4 * a.c2.r, gg = 0.6 * gg + 0.4 * a.c2.g, gb = 0.6 * gb + 0.4 * a.c2.b;
  }
  std::int64_t i = truncToI64(22 * u * a.aspect);
  double drops = 0;
  const frostedGlassHoist* pre = p.hoisted<frostedGlassHoist>();
  const std::array<frostedGlassHoist::Drop, 8>* col = nullptr;  // the column's drops, when the frame has them
  if (pre && i >= pre->i0 && i < pre->i0 + static_cast<std::int64_t>(pre->columns.size()) && std::isfinite(u) &&
      std::isfinite(v)) {
    col = &pre->columns[static_cast<std::size_t>(i - pre->i0)];
  }
  for (int k = 0; k < 8 && col; ++k) {
    // A drop more than about 12 rows of drops away adds exp's exact 0.
    const frostedGlassHoist::Drop& q = (*col)[static_cast<std::size_t>(k)];
    if (q.h < 0.45) continue;
    double dy = 18 * (v - q.y) + k;
    if (dy * dy > 155) continue;
    double d = fhypot(22 * a.aspect * (u - q.x), dy);
    drops += 0.5 * q.h * std::exp(-5 * d * d);
  }
  for (int k = 0; k < 8 && !col; ++k) {
    double h = hash2(i, k + 7);
    if (h < 0.45) continue;
    double y = fract(3 * h + (0.03 + 0.06 * h) * t);
    double x = static_cast<double>(i) / 22 / a.aspect + 0.015 * (hash2(wrapAddI64(i, 7), k) - 0.5);
    double d = fhypot(22 * a.aspect * (u - x), 18 * (v - y) + k);
    drops += 0.5 * h * std::exp(-5 * d * d);
  }
  return out(p, (1 - 0.2 * frost) * gr + 0.22 * frost + 0.3 * drops,
             (1 - 0.1 * frost) * gg + 0.18 * frost + 0.35 * drops,
             (1 - 0.05 * frost) * gb + 0.15 * frost + 0.4 * drops);
}

rgb quantumField(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, R = 0, G = 0, B = 0;
  const quantumFieldHoist* pre = p.hoisted<quantumFieldHoist>();  // the sources, when the frame has them
  for (int k = 0; k < 5; ++k) {
    const std::size_t n = static_cast<std::size_t>(k);
    double sx = pre ? pre->sx[n] : 0.5 + 0.42 * fcos(1.3 * k + 0.17 * t * (1 + 0.2 * k));
    double sy = pre ? pre->sy[n] : 0.5 + 0.42 * fsin(0.13 * t * (1 + 0.15 * k) + 0.9 * k);
    double r = fhypot((a.u - sx) * a.aspect, a.v - sy);
    double ph = (18 + 3 * k) * r - (pre ? pre->drift[n] : (2 + 0.4 * k) * t);
    double amp = std::exp(-2.5 * r) * fsin(ph);
    double q = fsin(1.2 * k + ph);
    R += amp * (0.5 + 0.5 * fsin(q + k));
    G += amp * (0.5 + 0.5 * fcos(0.7 * k + q));
    B += amp * (0.5 + 0.5 * fsin(2 * q + 1.4 * k));
  }
  R = 0.5 + 0.25 * R, G = 0.5 + 0.25 * G, B = 0.5 + 0.25 * B;
  if (isSet(a.c1)) {
    R = 0.6 * R + 0.4 * a.c1.r, G = 0.6 * G + 0.4 * a.c1.g, B = 0.6 * B + 0.4 * a.c1.b;
  }
  return out(p, R, G, B);
}

rgb solarSurface(const P8& p) {
  const modernCall& a = p.a;
  double t = a.t, X = p.X, Y = p.Y;
  double x = 7 * X + 0.04 * t, y = 7 * Y + 0.03 * t;
  double E = p.voronoi(0, x, y).gap;
  double cell = 0.55 + 0.45 * hash2(floorToI64(x), floorToI64(y));
  double lane = smooth(0.06, 0, E);
  double ang = std::atan2(Y - 0.5, 0.5 * (X - 0.5));
  double swirl = 0.5 + 0.5 * fsin(2 * fbm(4 * X + 0.09 * t, 3 * Y) + 12 * ang + 0.2 * t);
  double heat = 0.2 * swirl + 0.7 * cell + 0.1 * (1 - lane);
  double fx = 0.5 + 0.3 * fsin(0.08 * t), fy = 0.3 + 0.2 * fsin(0.11 * t);
  double d = fhypot((a.u - fx) * a.aspect, a.v - fy);
  double fl = (0.4 + 0.6 * fsin(0.3 * t) * fsin(0.7 * t)) * std::exp(-6 * d * d);
  return out(p, clamp01(1.4 * heat) + 0.8 * fl, clamp01(heat - 0.1) + 0.5 * fl, clamp01(0.5 * heat - 0.3) + 0.15 * fl);
}

}  // namespace

fxClaim modernLink8(modernFx fx, const modernCall& a, const modernCellFrame* cells, const modernHoistFrame* hoist) {
  using F = rgb (*)(const P8&);
  F paint = nullptr;
  switch (fx) {
    case modernFx::M2VolumetricFog: paint = volumetricFog; break;
    case modernFx::M2Bioluminescence: paint = bioluminescence; break;
    case modernFx::M2Caustics: paint = caustics; break;
    case modernFx::M2FluidMetal: paint = fluidMetal; break;
    case modernFx::M2Aurora: paint = aurora; break;
    case modernFx::M2GodRay: paint = godRay; break;
    case modernFx::M2Vortex: paint = vortex; break;
    case modernFx::M2NeonRain: paint = neonRain; break;
    case modernFx::M2DeepSpace: paint = deepSpace; break;
    case modernFx::M2InkMarble: paint = inkMarble; break;
    case modernFx::M2LavaFloor: paint = lavaFloor; break;
    case modernFx::M2Noctiluca: paint = noctiluca; break;
    case modernFx::M2Phosphene: paint = phosphene; break;
    case modernFx::M2Biomechanic: paint = biomechanic; break;
    case modernFx::M2Crystalline: paint = crystalline; break;
    case modernFx::M2Holographic: paint = holographic; break;
    case modernFx::M2FrostedGlass: paint = frostedGlass; break;
    case modernFx::M2QuantumField: paint = quantumField; break;
    case modernFx::M2SolarSurface: paint = solarSurface; break;
    default: return {};
  }
  P8 p{a, cells, a.u * a.aspect * a.scale, a.v * a.scale, hoist};
  return {paint(p), true};
}

bool prepareVoronoiLook(modernFx fx, double t, double scale, double aspect, voronoiHoist& h) {
  // The lookups' coordinates at the surface's corners (X from 0 to aspect * scale, Y from 0 to scale).
  const double X = aspect * scale, Y = scale;
  switch (fx) {
    case modernFx::M2Biomechanic:
      return buildCellTile(0.05 * t, 3.5 * X + 0.05 * t, 0.04 * t, 3.5 * Y + 0.04 * t, h.tile[0]) &&
             buildCellTile(-0.03 * t, 2.1 * (3.5 * X) - 0.03 * t, 0.02 * t, 2.1 * (3.5 * Y) + 0.02 * t, h.tile[1]);
    case modernFx::M2Crystalline: return buildCellTile(0, 4.5 * X, 0, 4.5 * Y, h.tile[0]);
    case modernFx::M2LavaFloor: return buildCellTile(0.01 * t, 3.2 * X + 0.01 * t, 0.008 * t, 2.8 * Y + 0.008 * t, h.tile[0]);
    case modernFx::M2SolarSurface: return buildCellTile(0.04 * t, 7 * X + 0.04 * t, 0.03 * t, 7 * Y + 0.03 * t, h.tile[0]);
    default: return false;
  }
}

bool prepareBioluminescence(double t, double scale, double aspect, bioluminescenceHoist& pre) {
  for (int k = 0; k < 3; ++k) {
    bioluminescenceHoist::Layer& L = pre.layer[static_cast<std::size_t>(k)];
    L.sx = 0.3 * fsin(k + 0.11 * t), L.cy = 0.2 * fcos(0.09 * t + 2 * k);
    double f = (3 + 2 * k) * scale, e = (0.04 + 0.025 * k) * t;
    double x0 = 0.7 * e + L.sx, x1 = aspect * scale * f + 0.7 * e + L.sx;
    double y0 = -e + L.cy, y1 = scale * f - e + L.cy;
    auto fill = [&](bioluminescenceHoist::Cell& cell, std::int64_t i, std::int64_t j) {
      double h = hash2(wrapAddI64(i, 37 * k), wrapAddI64(j, 53 * k));
      cell.h = h;
      cell.pulse = 0.4 + 0.6 * std::pow(0.5 + 0.5 * fsin(20 * h + (0.8 + 1.2 * h) * t), 3);
      double q = fract(0.5 + 0.4 * h + 0.003 * t);
      cell.r = clamp01(std::fabs(6 * q - 3) - 1);
      cell.g = clamp01(2 - std::fabs(6 * q - 2));
      cell.b = clamp01(2 - std::fabs(6 * q - 4));
    };
    if (!(std::fabs(x1) < 1e12 && std::fabs(y0) < 1e12 && std::fabs(y1) < 1e12) ||
        !L.grid.build(floorToI64(x0) - 2, floorToI64(x1) + 2, floorToI64(std::min(y0, y1)) - 2,
                      floorToI64(std::max(y0, y1)) + 2, fill)) {
      return false;
    }
  }
  return true;
}

bool prepareQuantumField(double t, quantumFieldHoist& pre) {
  for (int k = 0; k < 5; ++k) {
    const std::size_t n = static_cast<std::size_t>(k);
    pre.sx[n] = 0.5 + 0.42 * fcos(1.3 * k + 0.17 * t * (1 + 0.2 * k));
    pre.sy[n] = 0.5 + 0.42 * fsin(0.13 * t * (1 + 0.15 * k) + 0.9 * k);
    pre.drift[n] = (2 + 0.4 * k) * t;
  }
  return true;
}

bool prepareFluidMetal(double t, fluidMetalHoist& pre) {
  fluidMetalLight(t, pre);
  return true;
}

bool prepareVolumetricFog(double t, volumetricFogHoist& pre) {
  fogLight(t, pre);
  return true;
}

bool prepareFrostedGlass(double t, double aspect, frostedGlassHoist& pre) {
  // The columns a surface reaches (u in 0..1), one to spare on each side.
  std::int64_t n = truncToI64(22 * aspect) + 3;
  if (n > 1 << 16) return false;
  pre.i0 = -1;
  pre.columns.assign(static_cast<std::size_t>(n), {});
  for (std::int64_t c = 0; c < n; ++c) {
    std::int64_t i = pre.i0 + c;
    for (int k = 0; k < 8; ++k) {
      frostedGlassHoist::Drop& q = pre.columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)];
      double h = hash2(i, k + 7);
      q.h = h;
      if (h < 0.45) continue;
      q.y = fract(3 * h + (0.03 + 0.06 * h) * t);
      q.x = static_cast<double>(i) / 22 / aspect + 0.015 * (hash2(wrapAddI64(i, 7), k) - 0.5);
    }
  }
  return true;
}

bool prepareAurora(double t, auroraHoist& pre) {
  for (int k = 0; k < 4; ++k) {
    pre.base[static_cast<std::size_t>(k)] = 0.2 + 0.12 * k + 0.08 * fsin(2 * k + (0.14 + 0.05 * k) * t);
  }
  return true;
}

fxClaim fxModern8(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale, double inten,
                  double aspect, fxClock now, const modernCellFrame* cells) {
  return modernLink8(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, cells);
}

}  // namespace lw
