// The first group of modern effects: the classic atmospheric and Halloween set, the two outline lights and
// the hand-offs to the frame trims, the looks family, the lightning painters and the prepared bats.
#include <cmath>

#include "base/math_constants.h"
#include "effects/builtin/modern_bats.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_column_memo.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_lightning.h"
#include "effects/builtin/modern_shade.h"
#include "effects/builtin/modern_trims.h"

namespace lw {
namespace {

// Floored modulo: the result has the sign of m, so negative times wrap like positive ones.
double fmodPos(double x, double m) {
  double r = std::fmod(x, m);
  if (r < 0) r += m;
  return r;
}

double boost(const fxCtx& c, double k) { return c.Audio.HasAudio ? 1 + k : 1; }

struct P {  // the call's derived coordinates
  double U, x, y;
};

rgb fire(const modernCall& a, const P& p, const fxCtx& c) {
  double t = a.t;
  double w1 = fbm3(2.2 * p.x, 2.2 * p.y - 1.4 * t);
  double w2 = fbm3(3.1 * p.x + 1.7 * w1 + 4, 2.6 * p.y - 2.3 * t + 1.3 * w1);
  double h = 1.1 * pow16(a.v) * boost(c, 0.35 * c.Audio.Bass + 0.2 * c.Audio.BeatPulse);
  double f = clamp01(1.7 * (w2 - 0.5) + h - 0.45 * (1 - a.v));
  double flicker = 0.15 * fsin(9 * t + 6 * w1) + 0.85;
  rgb64 q = ramp(flicker * f, fireRamp);
  return tone(0.8 * q.r * a.inten, 0.8 * q.g * a.inten, 0.8 * q.b * a.inten);
}

rgb fog(const modernCall& a, const P& p, const fxCtx& c) {
  double t = a.t, x = p.x, y = p.y;
  double w1 = fbm3(1.4 * x + 0.12 * t, 1.8 * y - 0.04 * t);
  double w2 = fbm3(2.6 * x - 0.2 * t + 1.8 * w1, 2.9 * y + 0.03 * t + w1);
  double w3 = fbm3(w2 + 0.8 * x + 0.05 * t, 1.1 * y + 3);
  double d = smooth(0.28, 0.85, 0.5 * w1 + 0.35 * w2 + 0.25 * w3);
  double b = clamp01(0.5 * fsin(5 * (1.3 * p.U + 0.25 * w1) + 0.2 * t) + 0.5);
  double k = 0.55 * d + b * b * b * (1 - a.v) * 0.35 * 0.7;
  k *= boost(c, 0.25 * c.Audio.Bass + 0.15 * c.Audio.Mid);
  return tone(a.c1.r * k * a.inten, a.c1.g * k * a.inten, a.c1.b * k * a.inten);
}

// The glow 0 of a cell at squared distance dd: fexp(-d * d / rho^2) is exactly 0 once d * d / rho^2 passes
// 16, and dd above 16.5 rho^2 proves that whatever sqrt and the square round to.
constexpr double kEmberReach = 16.5;

// One layer of embers() from the frame's cells; false when the pixel's cells are not all in the table.
bool embersLayerHoisted(const hoistGrid<embersHoist::Cell>& L, int k, double px, double py, double& R, double& G,
                        double& B) {
  const embersHoist::Cell* block = L.around(floorToI64(px), floorToI64(py));
  if (!block) return false;
  for (std::int64_t dj = 0; dj < 3; ++dj) {
    for (std::int64_t di = 0; di < 3; ++di) {
      const embersHoist::Cell& cell = block[dj * L.w + di];
      if (!cell.on) continue;
      double dx = px - cell.cx, dy = py - cell.cy;
      if (dx * dx + dy * dy > cell.far) continue;
      double d = fhypot(dx, dy);
      double e = fexp(-d * d / (cell.rho * cell.rho)) * cell.flicker * (1 - 0.25 * k);
      R += 2.2 * e;
      G += cell.gain * e;
      B += 0.12 * e;
    }
  }
  return true;
}

rgb embers(const modernCall& a, const P& p, const fxCtx& c) {
  double t = a.t, R = 0, G = 0, B = 0;
  const embersHoist* hoist = modernHoisted<embersHoist>(c, a);
  for (int k = 0; k < 3; ++k) {
    double n = 10 + 9 * k;
    double px = p.U * n, py = a.v * n + t * (0.5 + 0.35 * k) * n * 0.35;
    if (hoist && embersLayerHoisted(hoist->layer[static_cast<std::size_t>(k)], k, px, py, R, G, B)) continue;
    std::int64_t fx = floorToI64(px), fy = floorToI64(py);
    for (std::int64_t dj = -1; dj <= 1; ++dj) {
      for (std::int64_t di = -1; di <= 1; ++di) {
        std::int64_t ci = wrapAddI64(fx, di), cj = wrapAddI64(fy, dj);
        if (hash2(wrapAddI64(ci, 91 * k), cj) > 0.42) continue;
        double cx = static_cast<double>(ci) + 0.5 + 0.7 * (hash2(ci, wrapAddI64(cj, 7)) - 0.5) +
                    0.35 * fsin(1.3 * t + 0.8 * static_cast<double>(cj) + static_cast<double>(ci));
        double cy = static_cast<double>(cj) + 0.5 + 0.7 * (hash2(wrapAddI64(ci, 3), cj) - 0.5);
        double d = fhypot(px - cx, py - cy);
        double flicker = 0.5 * fsin((hash2(ci, wrapAddI64(cj, 13)) + 1) * 3 * t +
                                    static_cast<double>(ci) * static_cast<double>(cj)) + 0.5;
        double rho = (0.12 * hash2(ci, wrapAddI64(cj, 29)) + 0.1) * (1 - 0.15 * k);
        double e = fexp(-d * d / (rho * rho)) * flicker * (1 - 0.25 * k);
        R += 2.2 * e;
        G += (0.7 * hash2(ci, wrapAddI64(cj, 5)) + 0.8) * e;
        B += 0.12 * e;
      }
    }
  }
  double o = (0.65 * a.v + 0.35) * boost(c, 0.3 * c.Audio.High + 0.25 * c.Audio.BeatPulse);
  return tone(R * o * a.inten, G * o * a.inten, B * o * a.inten);
}

// Ghost i at (gx, gy) with fade f: its body's fill and its glow.
void ghost(const modernCall& a, int i, double gx, double gy, double f, double& fill, double& glow) {
  double t = a.t;
  double px = (a.u - gx) * a.aspect;
  double py = a.v - gy + 0.05 * fsin(12 * px + 2 * t + i);
  double head = fhypot(px, py + 0.09) - 0.07;
  double w = (1 - clamp01(py / 0.3)) * 0.07 * (0.2 * fsin(20 * py - 3 * t) + 0.8);
  double body = std::max(std::fabs(px) - w, std::max(-(py + 0.09), py - 0.28));
  double D = std::min(head, body);
  fill += smooth(0.012, -0.012, D) * f * (0.3 * fsin(30 * py - 2 * t) + 0.5);
  glow += 0.5 * f * fexp(-14 * std::max(D, 0.0));
}

// ghosts() with each ghost's place and fade from the frame; a ghost faded to exactly 0 adds exact zeros.
rgb ghostsHoisted(const modernCall& a, const P& p, const ghostsHoist& h) {
  double t = a.t, fill = 0, glow = 0;
  for (int i = 0; i < 5; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    double gx = h.gx[n], gy = h.gy[n], f = h.f[n];
    if (f == 0) continue;
    ghost(a, i, gx, gy, f, fill, glow);
  }
  double L = clamp01(fill) + 0.5 * glow + 0.15 * fbm3(2 * p.x + 0.1 * t, 2 * p.y);
  return tone(1.1 * a.c1.r * L * a.inten, 1.15 * a.c1.g * L * a.inten, 1.4 * a.c1.b * L * a.inten + 0.01);
}

rgb ghosts(const modernCall& a, const P& p, const fxCtx& c) {
  if (const ghostsHoist* h = modernHoisted<ghostsHoist>(c, a)) {
    if (std::isfinite(a.u) && std::isfinite(a.v)) return ghostsHoisted(a, p, *h);
  }
  double t = a.t, fill = 0, glow = 0;
  for (int i = 0; i < 5; ++i) {
    double gx = 0.7 * hash2(i, 77) + 0.15 + 0.08 * fsin(0.5 * t + 2.1 * i);
    double gy = 1.15 - fmodPos(hash2(i, 11) + (0.02 * hash2(i, 3) + 0.05) * t, 1.35);
    double f = smooth(0, 0.35, gy) * smooth(1.2, 0.8, gy);
    ghost(a, i, gx, gy, f, fill, glow);
  }
  double L = clamp01(fill) + 0.5 * glow + 0.15 * fbm3(2 * p.x + 0.1 * t, 2 * p.y);
  return tone(1.1 * a.c1.r * L * a.inten, 1.15 * a.c1.g * L * a.inten, 1.4 * a.c1.b * L * a.inten + 0.01);
}

rgb bats(const modernCall& a, const fxCtx& c) {
  fxClaim pre = sampleModernBats(c.ModernBats, a.u, a.v, a.t, a.c1, a.c2, a.inten, a.aspect);
  if (pre.ok) return pre.c;
  return modernBatsDirect(a.u, a.v, a.t, a.c1, a.inten, a.aspect);
}

// One cell's pair of eyes at (U, v): opening o, blink k, centre (ex, ey).
void eyePair(double U, double v, double o, double k, double ex, double ey, double& R, double& G) {
  for (double side : {-0.02, 0.02}) {
    double dx = U - (ex + side), dy = v - ey;
    double iris = fexp(-(28 * dy * dy / (o * k + 0.02) + 4 * dx * dx) / 0.0009);
    double glow = 0.25 * fexp(-22 * fhypot(dx, dy)) * o;
    R += (2.2 * iris + 0.5 * glow) * o * k;
    G += (0.9 * iris + glow) * o * k * 0.8;
  }
}

// eyes() with the cells from the frame; a cell whose eyes are shut (an opening of exactly 0) adds exact zeros.
rgb eyesHoisted(const modernCall& a, const P& p, const eyesHoist::Cell* block, std::int64_t stride) {
  double R = 0, G = 0;
  for (std::int64_t dj = 0; dj < 3; ++dj) {
    for (std::int64_t di = 0; di < 3; ++di) {
      const eyesHoist::Cell& cell = block[dj * stride + di];
      if (cell.on && cell.o != 0) eyePair(p.U, a.v, cell.o, cell.k, cell.ex, cell.ey, R, G);
    }
  }
  return tone(R * a.inten, 0.9 * G * a.inten, 0.05 * R);
}

rgb eyes(const modernCall& a, const P& p, const fxCtx& c) {
  if (const eyesHoist* h = modernHoisted<eyesHoist>(c, a); h && std::isfinite(p.U) && std::isfinite(a.v)) {
    if (const eyesHoist::Cell* block = h->grid.around(floorToI64(5 * p.U), floorToI64(4 * a.v))) {
      return eyesHoisted(a, p, block, h->grid.w);
    }
  }
  double t = a.t, R = 0, G = 0;
  std::int64_t c0 = floorToI64(5 * p.U), r0 = floorToI64(4 * a.v);
  for (std::int64_t dj = -1; dj <= 1; ++dj) {
    for (std::int64_t di = -1; di <= 1; ++di) {
      std::int64_t ci = wrapAddI64(c0, di), cj = wrapAddI64(r0, dj);
      if (hash2(ci, wrapAddI64(cj, 50)) > 0.55) continue;
      double P = 3 * hash2(ci, cj) + 3;
      double ph = fract(hash2(wrapAddI64(ci, 9), cj) + t / P);
      double o = smooth(0.05, 0.15, ph) * smooth(0.95, 0.8, ph);
      double k = std::fabs(ph - 0.55) < 0.018 ? 0.05 : 1;
      double ex = (static_cast<double>(ci) + 0.5 + 0.5 * (hash2(ci, wrapAddI64(cj, 1)) - 0.5)) / 5;
      double ey = (static_cast<double>(cj) + 0.5 + 0.5 * (hash2(ci, wrapAddI64(cj, 2)) - 0.5)) * 0.25;
      eyePair(p.U, a.v, o, k, ex, ey, R, G);
    }
  }
  return tone(R * a.inten, 0.9 * G * a.inten, 0.05 * R);
}

rgb web(const modernCall& a) {
  double px = (a.u - 0.12) * a.aspect, py = a.v;
  double r = fhypot(px, py);
  double ang = std::atan2(py, px);
  double s = std::fabs(fract(9 * ang / (kPi / 2)) - 0.5);
  double spoke = fexp(-sq(1.6 * s * r) / 0.00005);
  double q = 9 * r + 0.04 * fsin(36 * ang);
  double ring = fexp(-sq((0.5 - std::fabs(fract(q) - 0.5)) / 9) / 0.00002);
  double w = std::max(spoke, 0.8 * ring) * smooth(1.6, 0.4, r);
  double h = 0.35 * fsin(2 * a.t + 20 * r + 3 * ang) + 0.65;
  double d = hash2(truncToI64(60 * r), truncToI64(30 * (ang + 4)));
  double d12 = d * d * d;
  d12 = d12 * d12;
  d12 = d12 * d12;
  double L = 4 * d12 * w + w * h;
  return tone(0.6 * L * a.inten, 0.7 * L * a.inten, L * a.inten);
}

rgb blood(const modernCall& a, const P& p) {
  double t = a.t, n = 14 * a.scale, cover = 0, shine = 0;
  std::int64_t k0 = floorToI64(p.U * n);
  for (std::int64_t dk = -1; dk <= 1; ++dk) {
    std::int64_t k = wrapAddI64(k0, dk);
    if (hash2(k, 31) > 0.7) continue;
    double xc = (static_cast<double>(k) + 0.5 + 0.5 * (hash2(k, 32) - 0.5)) / n;
    double s = 0.18 * hash2(k, 33) + 0.12;
    double L = 1.3 * fract(hash2(k, 34) + s * t);
    double w = 0.007 * hash2(k, 35) + 0.006;
    double dx = p.U - xc;
    if (a.v < L) {
      double e = (0.45 * smooth(0, L, a.v) + 0.55) * w;
      double m = smooth(e, 0.4 * e, std::fabs(dx));
      cover = std::max(cover, m);
      shine += 0.5 * m * fexp(-sq((0.35 * e + dx) / (0.3 * e)));
    }
    double m = smooth(0.002, -0.002, fhypot(dx, 0.9 * (a.v - L)) - 1.7 * w);
    cover = std::max(cover, m);
    shine += 0.4 * m * fexp(-sq((0.5 * w + dx) / (0.5 * w) + (a.v - L + 0.5 * w) / w));
  }
  cover = std::max(cover, smooth(0.03 * fsin(20 * p.U + 0.5 * t) + 0.14, 0.1, a.v));
  return tone((shine + 1.1) * cover * a.inten, 0.02 * cover * (3 * shine + 1) * a.inten, 0.03 * cover * a.inten);
}

rgb portal(const modernCall& a, const fxCtx& c) {
  double t = a.t;
  double px = (a.u - 0.5) * a.aspect, py = a.v - 0.5;
  double r = fhypot(px, py), ang = std::atan2(py, px);
  double s = ang + 4.5 / (r + 0.15) - 1.2 * t;
  double n = fbm3(1.4 * fcos(s) + 3 * r - 0.3 * t, 1.4 * fsin(s) + 0.2 * t);
  double arms = sq(0.5 * fsin(5 * n + 3 * s) + 0.5);
  double L = arms * smooth(0.55, 0.05, r) * (n + 0.5) + 2 * fexp(-9 * r) + 1.5 * fexp(-sq((r - 0.3) / 0.025));
  L *= boost(c, 0.3 * c.Audio.Bass + 0.22 * c.Audio.BeatPulse);
  return tone((0.4 * a.c1.r + 0.35) * L, 0.9 * (0.3 * a.c1.g + 0.1) * L, (0.2 * a.c1.b + 0.9) * L);
}

rgb witch(const modernCall& a, const P& p, const fxCtx& c) {
  double t = a.t;
  double Pn = fbm3(3 * p.x + 0.2 * t, 3 * p.y - 0.5 * t);
  double Q = fbm3(4 * p.x - 2 * Pn, 4 * p.y + 0.3 * t + Pn);
  double base = smooth(0.3, 0.75, Q);
  double bubbles = 0;
  const witchHoist* h = modernHoisted<witchHoist>(c, a);
  if (h) {
    // The bubbles' paths from the frame.
    for (std::size_t i = 0; i < 14; ++i) {
      double bx = h->bx[i], by = h->by[i], rho = h->rho[i];
      if (std::fabs(a.v - by) > 0.2) continue;
      // Beyond rho + 0.016 the bubble adds exact zeros (outside its disc, its rim's fexp below -16).
      if (!std::isnan(a.v) && std::fabs(p.U - bx) > rho + 0.017) continue;
      double d = fhypot(p.U - bx, a.v - by);
      bubbles += 0.6 * smooth(rho, 0.7 * rho, d) + 0.9 * fexp(-sq((d - rho) / 0.004));
    }
  }
  for (int i = 0; i < 14 && !h; ++i) {
    double bx = hash2(i, 41) * a.aspect + 0.05 * fsin(t + i);
    double by = 1.1 - 1.3 * fract(hash2(i, 43) + (0.12 * hash2(i, 42) + 0.15) * t);
    double rho = 0.035 * hash2(i, 44) + 0.02;
    if (std::fabs(a.v - by) > 0.2) continue;
    double d = fhypot(p.U - bx, a.v - by);
    bubbles += 0.6 * smooth(rho, 0.7 * rho, d) + 0.9 * fexp(-sq((d - rho) / 0.004));
  }
  double L = (0.9 * base + 0.25 + bubbles) * boost(c, 0.28 * c.Audio.Bass + 0.18 * c.Audio.High);
  return tone(0.12 * L * a.inten, 1.15 * L * a.inten, 0.25 * L * a.inten);
}

rgb spectral(const modernCall& a, const P& p, const fxCtx& c) {
  double t = a.t, R = 0, G = 0, B = 0;
  // Each curtain's height and ripple depend only on the column and the time.
  thread_local ColumnMemo<6, 3> memo;
  const double* col = memo.get(a.u, {p.U, p.x, t}, [&](double* out) {
    for (int k = 0; k < 3; ++k) {
      double n = fbm3(0.8 * p.x + 0.1 * t + 7 * k, 3 * k + 0.05 * t);
      double w = fsin(2.5 * p.U + 0.3 * t + 2 * k);
      out[2 * k] = 0.25 + 0.2 * k + 0.2 * w + 0.4 * (n - 0.5);
      out[2 * k + 1] = 0.5 * fsin(14 * p.U + 8 * n - t) + 0.5;
    }
  });
  for (int k = 0; k < 3; ++k) {
    double d = a.v - col[2 * k];
    double curtain = fexp(-d * d / 0.012) * col[2 * k + 1];
    double edge = fexp(-d * d / 0.0015);
    double am = (0.9 * curtain + 0.15 * edge) * boost(c, 0.25 * c.Audio.Mid + 0.25 * c.Audio.High);
    R += (0.3 + 0.25 * k) * am;
    G += (0.9 - 0.2 * k) * am;
    B += (0.6 + 0.2 * k) * am;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb moonlight(const modernCall& a, const P& p) {
  double px = (a.u - 0.7) * a.aspect, py = a.v - 0.25;
  double r = fhypot(px, py);
  double disc = smooth(0.11, 0.1, r);
  double cr = fbm3(30 * px, 30 * py);
  double M = (0.3 * cr + 0.8) * disc + 0.5 * (0.9 * fexp(-5 * r) + 0.8 * fexp(-18 * r));
  double k = smooth(0.5, 0.75, fbm3(1.5 * p.x + 0.04 * a.t, 3 * p.y));
  M = M * (1 - 0.55 * k * smooth(0.05, 0.3, r));
  return tone(0.8 * M * a.inten, 0.9 * M * a.inten, 1.15 * M * a.inten + 0.02 * (1 - a.v));
}

rgb outlineLight(const modernCall& a, double level) {
  double q = level * a.inten;
  rgb k = a.c1.mix(rgb{1, 1, 1}, static_cast<float>(q * q) * 0.25f);
  return tone(k.r * q, k.g * q, k.b * q);
}

}  // namespace

bool prepareEmbers(double t, double aspect, embersHoist& h) {
  for (int k = 0; k < 3; ++k) {
    double n = 10 + 9 * k;
    // The lattice a surface reaches (u and v in 0..1), with a cell to spare on every side.
    std::int64_t top = floorToI64(t * (0.5 + 0.35 * k) * n * 0.35);
    auto fill = [&](embersHoist::Cell& cell, std::int64_t ci, std::int64_t cj) {
      if (hash2(wrapAddI64(ci, 91 * k), cj) > 0.42) return;
      cell.on = true;
      cell.cx = static_cast<double>(ci) + 0.5 + 0.7 * (hash2(ci, wrapAddI64(cj, 7)) - 0.5) +
                0.35 * fsin(1.3 * t + 0.8 * static_cast<double>(cj) + static_cast<double>(ci));
      cell.cy = static_cast<double>(cj) + 0.5 + 0.7 * (hash2(wrapAddI64(ci, 3), cj) - 0.5);
      cell.flicker = 0.5 * fsin((hash2(ci, wrapAddI64(cj, 13)) + 1) * 3 * t +
                                static_cast<double>(ci) * static_cast<double>(cj)) + 0.5;
      cell.rho = (0.12 * hash2(ci, wrapAddI64(cj, 29)) + 0.1) * (1 - 0.15 * k);
      cell.gain = 0.7 * hash2(ci, wrapAddI64(cj, 5)) + 0.8;
      cell.far = kEmberReach * (cell.rho * cell.rho);
    };
    if (!h.layer[static_cast<std::size_t>(k)].build(-2, truncToI64(aspect * n) + 2, top - 2,
                                                    top + truncToI64(n) + 2, fill)) {
      return false;
    }
  }
  return true;
}

bool prepareGhosts(double t, ghostsHoist& h) {
  for (int i = 0; i < 5; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    h.gx[n] = 0.7 * hash2(i, 77) + 0.15 + 0.08 * fsin(0.5 * t + 2.1 * i);
    h.gy[n] = 1.15 - fmodPos(hash2(i, 11) + (0.02 * hash2(i, 3) + 0.05) * t, 1.35);
    h.f[n] = smooth(0, 0.35, h.gy[n]) * smooth(1.2, 0.8, h.gy[n]);
  }
  return true;
}

bool prepareEyes(double t, double aspect, eyesHoist& h) {
  auto fill = [&](eyesHoist::Cell& cell, std::int64_t ci, std::int64_t cj) {
    if (hash2(ci, wrapAddI64(cj, 50)) > 0.55) return;
    cell.on = true;
    double P = 3 * hash2(ci, cj) + 3;
    double ph = fract(hash2(wrapAddI64(ci, 9), cj) + t / P);
    cell.o = smooth(0.05, 0.15, ph) * smooth(0.95, 0.8, ph);
    cell.k = std::fabs(ph - 0.55) < 0.018 ? 0.05 : 1;
    cell.ex = (static_cast<double>(ci) + 0.5 + 0.5 * (hash2(ci, wrapAddI64(cj, 1)) - 0.5)) / 5;
    cell.ey = (static_cast<double>(cj) + 0.5 + 0.5 * (hash2(ci, wrapAddI64(cj, 2)) - 0.5)) * 0.25;
  };
  return h.grid.build(-2, truncToI64(5 * aspect) + 2, -2, 6, fill);
}

bool prepareWitch(double t, double aspect, witchHoist& h) {
  for (int i = 0; i < 14; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    h.bx[n] = hash2(i, 41) * aspect + 0.05 * fsin(t + i);
    h.by[n] = 1.1 - 1.3 * fract(hash2(i, 43) + (0.12 * hash2(i, 42) + 0.15) * t);
    h.rho[n] = 0.035 * hash2(i, 44) + 0.02;
  }
  return true;
}

bool modernPaintGroup1(modernFx fx, const modernCall& a, const fxCtx& c, rgb& out) {
  P p{a.u * a.aspect, a.u * a.aspect * a.scale, a.v * a.scale};
  const modernNeighbours& n = modernNeighbourRegistry();
  switch (fx) {
    case modernFx::Fire: out = fire(a, p, c); return true;
    case modernFx::Fog: out = fog(a, p, c); return true;
    case modernFx::Embers: out = embers(a, p, c); return true;
    case modernFx::Ghosts: out = ghosts(a, p, c); return true;
    case modernFx::Bats: out = bats(a, c); return true;
    case modernFx::Eyes: out = eyes(a, p, c); return true;
    case modernFx::Web: out = web(a); return true;
    case modernFx::Blood: out = blood(a, p); return true;
    case modernFx::Portal: out = portal(a, c); return true;
    case modernFx::Witch: out = witch(a, p, c); return true;
    case modernFx::Spectral: out = spectral(a, p, c); return true;
    case modernFx::Moonlight: out = moonlight(a, p); return true;
    case modernFx::ScanIntro:
      out = outlineLight(a, n.scanIntroLevel ? n.scanIntroLevel(a.u, a.v, a.aspect, a.t) : 0);
      return true;
    case modernFx::EdgeRun:
      out = outlineLight(a, n.edgeRunnerLevel ? n.edgeRunnerLevel(a.u, a.v, a.aspect, a.t) : 0);
      return true;
    case modernFx::Lightning: {
      double x = a.u * a.aspect * a.scale, y = a.v * a.scale;
      if (c.Lightning && c.Lightning->slot == lightningSlot(a.t)) {
        out = fxLightningStrike(x, y, a.u, a.v, a.t, a.c1, a.inten, *c.Lightning);
      } else {
        out = fxLightningStrikeStraight(x, y, a.u, a.v, a.t, a.c1, a.inten);
      }
      return true;
    }
    case modernFx::Frame: out = pictureFramePixel(a.u, a.v, a.t, a.aspect, a.inten); return true;
    case modernFx::MirrorFrame: out = mirrorBorderPixel(a.u, a.v, a.t, a.aspect, a.inten); return true;
    case modernFx::WindowSash: out = windowSashPixel(a.u, a.v, a.t, a.aspect, a.inten); return true;
    case modernFx::DoorTrim: out = doorTrimPixel(a.u, a.v, a.t, a.aspect, a.inten); return true;
    case modernFx::TvBezel: out = tvBezelPixel(a.u, a.v, a.t, a.aspect, a.inten); return true;
    case modernFx::SmartFrame: case modernFx::SmartBlack: case modernFx::SmartCalm: case modernFx::SmartGold:
    case modernFx::SmartHolly: case modernFx::SmartNeon: case modernFx::SmartVines: case modernFx::SmartWhite:
    case modernFx::SmartWood: case modernFx::Parallax: case modernFx::Reflect: case modernFx::Face:
      // All twelve are looks the looks family paints; they answer handled whatever it paints.
      out = n.looksFxPixel ? n.looksFxPixel(a.id, a.u, a.v, a.t, a.c1, a.inten, a.aspect).c : rgb{};
      return true;
    default: return false;
  }
}

}  // namespace lw
