// The fourth group of modern effects: seasonal looks, three of them placed on the room's outlines.
#include <cmath>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_layout_picks.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

struct G4 {
  const modernCall& a;
  const modernLayoutPicks& picks;
  double am, x, y, r1, g1, b1;
  const fxCtx& c;
};

rgb wisps(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  std::int64_t k = floorToI64(g.y / 0.22);
  double h = hash2(k, 31);
  double d = h > 0.5 ? -1 : 1;
  double s = 0.025 + 0.03 * h;
  double L = a.aspect * a.scale + 1.4;
  double f = fract(7 * h + s * t);
  double z = d > 0 ? f * L - 0.7 : (1 - f) * L - 0.7;
  double n = (g.x - z) * d;
  double m = g.y - ((static_cast<double>(k) + 0.5) * 0.22 + 0.05 * fsin(0.8 * t + 20 * h + 3 * g.x));
  double R = 0.015 * g.r1, G = 0.02 * g.g1, B = 0.03 * g.b1;
  if (n > -0.7 && n < 0.12) {
    double b = fexp(-(sq(n / 0.06) + sq(m / 0.035)));
    double l = n < 0 ? 0.5 * fexp(-sq(m / (0.02 - 0.03 * n))) * fexp(3.2 * n) : 0;
    double e = fexp(-(sq((m + 0.005) / 0.012) + sq((n - 0.035) / 0.012)));
    double q = (b + l) * (0.6 + 0.4 * fsin(1.7 * t + 10 * h)) * (1 + 0.15 * (g.am - 1));
    R += 0.55 * g.r1 * q - 0.4 * e;
    G += 0.8 * g.g1 * q - 0.4 * e;
    B += g.b1 * q - 0.3 * e;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb leaves(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double p = g.x / 0.38, q = g.y / 0.38 - 0.3 * t * g.am;
  double h = hash2(floorToI64(p), floorToI64(q));
  const rgb dark = tone(0.01, 0.006, 0);
  if (h < 0.15) return dark;
  double lx = fract(p) - 0.5 + 0.2 * fsin(1.1 * t * g.am + 30 * h), ly = fract(q) - 0.5;
  double phi = 0.9 * t * 2 * (h - 0.5) + 6 * h;
  double cp = fcos(phi), sp = fsin(phi);
  double along = (lx * cp + ly * sp) / 0.3;
  double across = (-lx * sp + ly * cp) / (0.14 * (0.4 + 0.6 * std::fabs(fsin(1.4 * t + 20 * h))));
  if (along * along + across * across > 1) return dark;
  double m = smooth(0.04, 0, std::fabs(0.1 * across));
  rgb64 j = jewelAutumn(h);
  double k = (0.45 * (1 - along * along) + 0.55) * (0.75 + 0.25 * m) * a.inten;
  return tone(j.r * k, j.g * k, j.b * k);
}

rgb bubbles(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double p = g.x / 0.3, q = g.y / 0.3 + 0.35 * t;
  double h = hash2(floorToI64(p), floorToI64(q));
  double c = 0.04 + 0.12 * smooth(0.4, 1, a.v) * (0.6 + 0.4 * fsin(0.8 * t));
  double R = 0.5 * g.r1 * c, G = g.g1 * c, B = 0.5 * g.b1 * c;
  if (h > 0.35) {
    double lx = fract(p) - 0.5 + 0.12 * fsin(1.3 * t + 30 * h), ly = fract(q) - 0.5;
    double d = fhypot(lx, ly);
    double rho = 0.1 + 0.12 * h + 0.05 * (g.am - 1);
    double rim = fexp(-sq(d - rho) / 0.0009);
    double fill = smooth(rho, 0, d);
    double s = 0.8 * fexp(-(sq(lx + 0.4 * rho) + sq(ly + 0.4 * rho)) / 0.0012);
    double W = rim + 0.25 * fill + s;
    R += 0.8 * g.r1 * W + 0.3 * s;
    G += g.g1 * W;
    B += 0.7 * g.b1 * W + 0.3 * s;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb candles(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double p = g.x / 0.3, q = g.y / 0.55;
  double h = hash2(floorToI64(p), floorToI64(q));
  double lx = (fract(p) - 0.5) * 0.3, ly = (fract(q) - 0.5) * 0.55;
  double w1 = fsin(9 * t + 50 * h), w2 = fsin(15 * t + 13 * h);
  double s = fsin(6 * t + 30 * h + 20 * ly);
  double T = 0.08 - 0.12 * h;
  double d = fhypot(lx, ly - (T - 0.07));
  double k = 0.8 + 0.2 * w1 + 0.1 * w2;
  if (g.am > 1.2) k += 0.2 * (g.am - 1);
  double W = fexp(-d * d / 0.012) * 0.55 * k;
  double R = W, G = 0.55 * W, B = 0.15 * W;
  if (ly > T && std::fabs(lx) < 0.035) {
    double c = 0.4 * W + 0.3;
    R = 0.9 * c;
    G = 0.78 * c;
    B = 0.5 * c;
  }
  double f = (T - ly) / 0.14;
  if (f > 0 && f < 1) {
    double wf = 0.04 * pow07(1 - f) * smooth(0, 0.18, f);
    double ox = lx - 0.012 * s * f;
    if (std::fabs(ox) < wf) {
      double n = 1 - std::fabs(ox) / (wf + 0.000001);
      R = 1;
      G = 0.55 + 0.45 * n * (1 - f);
      B = 0.1 + 0.7 * n * n * (1 - f);
    }
  }
  return tone(R * a.inten * (0.7 + 0.3 * g.r1), G * a.inten, B * a.inten);
}

rgb spiders(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t, x = g.x, y = g.y;
  std::int64_t k = floorToI64(x / 0.8);
  double h1 = hash2(k, 3), h2 = hash2(k, 8);
  double b = fsin(6.28 * h1 + 0.35 * t);
  double lx = x - (static_cast<double>(k) + 0.5 + 0.25 * (h1 - 0.5)) * 0.8;
  double D = (0.12 + 0.5 * (0.5 * b + 0.5) * (0.6 + 0.4 * h2)) * a.scale;
  if (g.am > 1.2) D += 0.08 * (g.am - 1);
  double ly = y - (D + 0.06);
  double r = fhypot(lx, ly), th = std::atan2(ly, lx);
  bool thread = std::fabs(lx) < 0.006 && y < D;
  bool body = sq(lx / 0.045) + sq((ly - 0.025) / 0.055) < 1 || sq(lx / 0.03) + sq((ly + 0.03) / 0.03) < 1;
  bool legs = r > 0.03 && r < 0.17 &&
              0.012 + 0.02 * (0.17 - r) > r * std::fabs(fsin(0.3 * fsin(5 * t + 9 * h1) + 4 * th));
  bool eyes = sq(std::fabs(lx) - 0.012) + sq(ly + 0.035) < 0.00004;
  double R, G, B;
  if (eyes) {
    R = 1, G = 0.1, B = 0.05;
  } else if (body || legs) {
    R = 0.015, G = 0.01, B = 0.02;
  } else if (thread) {
    R = 0.45, G = 0.5, B = 0.65;
  } else {
    double e = 0.25 * fexp(-r * r / 0.05);
    R = g.r1 * e, G = g.g1 * e, B = g.b1 * e;
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

// The two nearest distances of stained() over the frame's cells around (pw, pv); false when they are not all
// in the table.
bool stainedNearest(const stainedHoist& h, double pw, double pv, double& F1, double& F2, double& gg) {
  const stainedHoist::Cell* block = h.grid.around(floorToI64(pw), floorToI64(pv));
  if (!block) return false;
  for (std::int64_t i = 0; i < 3; ++i) {
    for (std::int64_t j = 0; j < 3; ++j) {
      const stainedHoist::Cell& cell = block[i * h.grid.w + j];
      double d = fhypot(pw - cell.px, pv - cell.py);
      if (d < F1) {
        F2 = F1;
        F1 = d;
        gg = cell.gg;
      } else if (d < F2) {
        F2 = d;
      }
    }
  }
  return true;
}

rgb stained(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  const stainedHoist* h = modernHoisted<stainedHoist>(g.c, a);
  double pw = 3.2 * g.x + (h ? h->dw : 0.15 * fsin(0.2 * t)), pv = 3.2 * g.y + (h ? h->dv : 0.15 * fcos(0.17 * t));
  const modernPick& o = g.picks.windowOrDoor;
  if (o.ok) {
    pw = pw + o.mx * a.aspect * a.scale * 0.15;
    pv = pv + o.mv * a.scale * 0.15;
  }
  double F1 = 9, F2 = 9, gg = 0;
  std::int64_t fw = floorToI64(pw), fv = floorToI64(pv);
  const bool hoisted = h && stainedNearest(*h, pw, pv, F1, F2, gg);
  for (std::int64_t i = -1; i <= 1 && !hoisted; ++i) {
    for (std::int64_t j = -1; j <= 1; ++j) {
      std::int64_t m = wrapAddI64(fw, j), n = wrapAddI64(fv, i);
      double px = static_cast<double>(m) + 0.5 + 0.38 * fsin(6.28 * hash2(m, n) + 0.25 * t);
      double py = static_cast<double>(n) + 0.5 + 0.38 * fcos(6.28 * hash2(n, wrapAddI64(m, 7)) + 0.21 * t);
      double d = fhypot(pw - px, pv - py);
      if (d < F1) {
        F2 = F1;
        F1 = d;
        gg = hash2(wrapAddI64(wrapMulI64(3, m), 1), wrapAddI64(wrapMulI64(5, n), 2));
      } else if (d < F2) {
        F2 = d;
      }
    }
  }
  double L = smooth(0.025, 0.085, F2 - F1);
  rgb64 J = jewel(6 * gg + 0.1 * t + 0.05 * (g.am - 1));
  double k = (0.85 + 0.15 * fsin(2.3 * t + 30 * gg)) * L * (0.45 + 0.55 * (1 - clamp01(0.9 * F1))) * a.inten;
  return tone(J.r * k * (0.85 + 0.09 * g.r1), J.g * k, J.b * k);
}

rgb ghostpop(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  std::int64_t n = floorToI64(t / 12);
  double tau = t - 12 * static_cast<double>(n);
  double h = hash2(n, 77);
  double f = fbm(1.6 * g.x, 1.6 * g.y + 0.08 * t);
  double R = 0.12 * g.r1 * f, G = 0.12 * g.g1 * f, B = 0.14 * g.b1 * f;
  const modernPick& o = g.picks.doorOrWindow;
  double gx = o.ok ? o.mx * a.aspect * a.scale : (0.3 + 0.4 * h) * a.aspect * a.scale;
  if (tau < 3) {
    double appear = smooth(0, 0.6, tau), leave = smooth(1.7, 3, tau);
    double S = 0.55 + 0.5 * smooth(0, 3, tau);
    double lx = (g.x - gx) / S, ly = (g.y - 0.5 * a.scale) / S;
    double e = sq(lx / 0.3) + sq(ly / 0.4);
    bool skirt = std::fabs(lx) < 0.3 && ly >= 0 && ly < 0.55 + 0.06 * fsin(22 * lx + 4 * t);
    if (e < 1 || skirt) {
      bool eye = sq((std::fabs(lx) - 0.12) / 0.06) + sq((ly + 0.1) / 0.09) < 1;
      bool mouth = sq(lx / 0.07) + sq((ly - 0.14) / (0.05 + 0.09 * smooth(0.4, 1.4, tau))) < 1;
      if (eye || mouth) {
        R = 0.01, G = 0.01, B = 0.03;
      } else {
        double W = ((1 - leave) * appear + 0.2 * (g.am - 1)) * (0.55 + 0.45 * (1 - clamp01(e)));
        R = g.r1 * W, G = g.g1 * W, B = g.b1 * W + 0.1 * W;
      }
    }
  }
  return tone(R * a.inten, G * a.inten, B * a.inten);
}

rgb pumpkins(const G4& g) {
  const modernCall& a = g.a;
  double t = a.t;
  double p = g.x / 0.55, q = g.y / 0.55 + 0.12 * t;
  std::int64_t fp = floorToI64(p), fq = floorToI64(q);
  double h = hash2(fp, fq);
  double e = smooth(0, 0.18, a.v) * smooth(1, 0.82, a.v);
  if (h < 0.3) return tone(0.01, 0.005, 0.015);
  const modernPick& ol = g.picks.vesselStorageSeat;
  double o = ol.ok ? ol.mx - 0.5 : (hash2(fq, fp) - 0.5) * 0.2;
  double rho = 0.3 + 0.1 * hash2(wrapAddI64(fp, 9), wrapAddI64(fq, 4));
  double F = 0.82 + 0.18 * fsin(8 * t + 40 * h) + 0.06 * fsin(13 * t + 9 * h);
  if (g.am > 1.3) F += 0.15 * (g.am - 1);
  double px = (fract(p) - 0.5 - o) / rho, py = (fract(q) - 0.5) / rho;
  double e2 = px * px + sq(py / 0.82);
  double G0 = fexp(-0.9 * e2);
  double R, G, B;
  if (e2 < 1) {
    double ax = std::fabs(px);
    bool eyes = py > -0.4 && py < -0.12 && std::fabs(ax - 0.38) < (py + 0.4) * 0.85;
    bool nose = py > 0 && py < 0.16 && ax < 0.7 * py;
    bool mouth = ax < 0.66 && 0.22 + 0.2 * px * px < py && py < 0.52 + 0.2 * px * px &&
                 !(fract(3 * px + 0.5) < 0.16 && py < 0.34 + 0.2 * px * px);
    if (eyes || nose || mouth) {
      R = F, G = 0.82 * F, B = 0.2 * F;
    } else {
      double k = 0.8 + 0.2 * fcos(9 * px);
      R = 0.5 * g.r1 * k, G = 0.26 * g.g1 * k, B = 0.04 * g.b1 * k;
    }
  } else if (py > -1.02 && py < -0.74 && std::fabs(px) < 0.1 + 0.05 * (0.74 + py)) {
    R = 0.18, G = 0.3, B = 0.06;
  } else {
    double gl = 0.22 * G0 * F;
    R = g.r1 * gl, G = 0.6 * g.g1 * gl, B = 0.2 * g.b1 * gl;
  }
  return tone(R * e * a.inten, G * e * a.inten, B * e * a.inten);
}

}  // namespace

rgb64 jewelAutumn(double p) {
  static constexpr rgb64 kAutumn[4] = {{1, 0.45, 0.05}, {0.85, 0.12, 0.05}, {1, 0.75, 0.1}, {0.55, 0.27, 0.06}};
  double q = 4 * p;
  if (!std::isfinite(q)) return kAutumn[3];
  std::int64_t k = truncToI64(q) % 4;
  if (k >= 0 && k <= 2) return kAutumn[k];
  return kAutumn[3];
}

bool prepareStained(double t, double scale, double aspect, stainedHoist& h) {
  h.dw = 0.15 * fsin(0.2 * t), h.dv = 0.15 * fcos(0.17 * t);
  auto fill = [&](stainedHoist::Cell& cell, std::int64_t m, std::int64_t n) {
    cell.px = static_cast<double>(m) + 0.5 + 0.38 * fsin(6.28 * hash2(m, n) + 0.25 * t);
    cell.py = static_cast<double>(n) + 0.5 + 0.38 * fcos(6.28 * hash2(n, wrapAddI64(m, 7)) + 0.21 * t);
    cell.gg = hash2(wrapAddI64(wrapMulI64(3, m), 1), wrapAddI64(wrapMulI64(5, n), 2));
  };
  // The pane over the surface, moved by up to a window's width by the outline it sits on.
  return h.grid.build(-2, truncToI64(3.35 * aspect * scale) + 3, -2, truncToI64(3.35 * scale) + 3, fill);
}

fxClaim modernLink4(modernFx fx, const modernCall& a, const fxCtx* ctx) {
  static const fxCtx kZero;
  const fxCtx& c = ctx ? *ctx : kZero;
  using F = rgb (*)(const G4&);
  F paint = nullptr;
  switch (fx) {
    case modernFx::Wisps: paint = wisps; break;
    case modernFx::Leaves: paint = leaves; break;
    case modernFx::Bubbles: paint = bubbles; break;
    case modernFx::Candles: paint = candles; break;
    case modernFx::Spiders: paint = spiders; break;
    case modernFx::Stained: paint = stained; break;
    case modernFx::GhostPop: paint = ghostpop; break;
    case modernFx::Pumpkins: paint = pumpkins; break;
    default: return modernLink5(fx, a, &c);
  }
  modernLayoutPicks scratch;
  G4 g{a,         modernPicksOf(c, scratch), fxEffectiveAudioMul(c), a.u * a.aspect * a.scale, a.v * a.scale, a.c1.r,
       a.c1.g, a.c1.b, c};
  return {paint(g), true};
}

}  // namespace lw
