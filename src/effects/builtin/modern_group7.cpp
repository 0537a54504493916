// The seventh group of modern effects: retro and technical screens, weather and seasonal scenes, abstract
// motion, a real analogue clock and a spotlight that can follow a person.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>

#include "base/clock.h"
#include "base/math_constants.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_hoist.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

struct G7 {
  const modernCall& a;
  const fxCtx& c;
  double am, a20, a15, a10;
  double x, y, xc, yc, r, th;
};

// [a >= b]
double stepF(double a, double b) { return a >= b ? 1 : 0; }
// The integer part, toward zero; NaN gives 0 and the ends of the range saturate.
std::int64_t ip(double z) { return truncToI64(z); }
std::int64_t plus(std::int64_t a, std::int64_t b) { return wrapAddI64(a, b); }
float f32(double k) { return static_cast<float>(k); }
rgb tone3(double r, double g, double b, double k) { return tone(r * k, g * k, b * k); }

rgb vu(const G7& g) {
  const modernCall& a = g.a;
  std::int64_t ch = ip(2 * a.v);
  const fxAudio& au = g.c.Audio;
  double L;
  if (au.HasAudio) {
    L = ch == 0 ? 0.12 + 0.75 * au.Bass + 0.25 * au.BeatPulse
                : 0.12 + 0.55 * au.Mid + 0.45 * au.High + 0.2 * au.BeatPulse;
  } else {
    double c = static_cast<double>(ch);
    L = (0.35 + 0.5 * hash2(ch, 8)) * (0.5 + 0.5 * fsin((c + 1.5) * a.t + 3 * c)) * g.am;
  }
  L = clamp01(L);
  double f = fract(2 * a.v);
  double band = smooth(0.1, 0.3, f) * smooth(0.9, 0.7, f);
  double bar = stepF(a.u, L) * band;
  double p = fexp(-sq((a.u - L) / 0.008));
  double k = 0.5 + 0.5 * stepF(0.7, a.u);
  float R = f32(bar * k) + f32(0.8 * p), G = f32(bar * (1.2 - k)) + f32(0.64 * p), B = f32(0.15 * bar) + f32(0.24 * p);
  return tone3(R, G, B, a.inten);
}

rgb vhs(const G7& g) {
  const modernCall& a = g.a;
  double b = 0.25 * g.a15 * fexp(-sq(fract(g.y - 0.05 * a.t) / 0.03));
  double k = clamp01(fbm(5 * (g.x + 0.004 * fsin(40 * g.y + 2 * a.t)), 5 * g.y) + b);
  rgb c = a.c2.mix(a.c1, f32(k));
  double s = (hash2(plus(ip(300 * g.x), ip(61 * a.t)), ip(300 * g.y)) - 0.5) * 0.08 * a.inten;
  return tone(c.r * a.inten + s + 0.3 * b * a.inten, c.g * a.inten + s, c.b * a.inten + s);
}

std::int64_t wholeSeconds(fxClock now) {
  return std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
}

// Seconds since local midnight of a wall-clock time. Converting to local time takes the C library's time
// zone lock, so each worker keeps the last second it converted; the memo is keyed on the zone as well, so
// a changed TZ (after tzset) is seen at once.
int localDaySeconds(fxClock now) {
  struct memo {
    std::int64_t sec = 0;
    long zone = 0;
    const char* n0 = nullptr;
    const char* n1 = nullptr;
    int s = 0;
    bool ok = false;
  };
  thread_local memo m;
  std::int64_t sec = wholeSeconds(now);
  if (m.ok && m.sec == sec && m.zone == ::timezone && m.n0 == ::tzname[0] && m.n1 == ::tzname[1]) return m.s;
  LocalTime lt = civilTime(now, false);
  m = {sec, ::timezone, ::tzname[0], ::tzname[1], lt.hour * 3600 + lt.minute * 60 + lt.second, true};
  return m.s;
}

rgb analogClock(const G7& g) {
  const modernCall& a = g.a;
  // The surface's prepared second when the call is in it; else the worker's own memo.
  const clockHoist* h = g.c.ModernHoist ? g.c.ModernHoist->For<clockHoist>(a) : nullptr;
  double s = h && h->sec == wholeSeconds(a.now) ? h->daySeconds : localDaySeconds(a.now);
  double r1 = g.r + 0.000001, th = g.th;
  double ring = smooth(0.035, 0, std::fabs(r1 - 0.42));
  double tick = 0;
  if (r1 > 0.38 && r1 < 0.46) {
    double f = fract((th / kPi + 1) * 6);
    tick = 0.9 * smooth(0.06, 0, std::min(f, 1 - f));
  }
  auto hand = [&](double f, double length, double width) {
    // th lies in -pi..pi, so each loop runs at most once; NaN skips both.
    double e = th - (2 * kPi * f - kPi / 2);
    while (e > kPi) e -= 2 * kPi;
    while (e < -kPi) e += 2 * kPi;
    return smooth(length, 0.9 * length, r1) * smooth(width / (0.02 + r1), 0, std::fabs(e));
  };
  double hour = hand(fract(s / 43200), 0.24, 0.05);
  double minute = hand(fract(s / 3600), 0.36, 0.035);
  double second = hand(fract(s / 60), 0.4, 0.015);
  double hub = smooth(0.03, 0, r1);
  double hands = clamp01(hub + 0.9 * minute + hour + 0.7 * second);
  double face = clamp01(0.5 * (0.7 * ring * g.a15 + tick + hub));
  return a.c1.scale(f32(face * a.inten)).mix(a.c2.scale(f32(hands * a.inten)), 0.5f);
}

// Edge distance in surface heights, shared by the looks that grow in from the border.
double edgeDist(const modernCall& a) { return std::min(std::min(a.u, 1 - a.u) * a.aspect, std::min(a.v, 1 - a.v)); }

rgb frost(const G7& g) {
  const modernCall& a = g.a;
  double e = edgeDist(a);
  double gr = 0.3 + 0.7 * smooth(0, 0.55, fract(a.t / 24));
  double cover = smooth(gr + 0.05, gr - 0.15, e + 0.18 * fbm(3 * g.x + 9, 3 * g.y));
  double c = smooth(0.55, 0.9, 1 - std::fabs(2 * fbm(5 * g.x, 5 * g.y) - 1) + 0.25 * fbm(14 * g.x, 14 * g.y)) * g.a10 *
             cover;
  rgb m = a.c2.mix(a.c1, 0.5f);
  rgb col = a.c2.mix(m, f32(clamp01(1.2 * c)));
  double sp = stepF(hash2(ip(90 * g.x), ip(90 * g.y)), 0.996);
  col = col.mix(a.c1, f32(clamp01(sp * c * (0.5 + 0.5 * fsin(0.7 * a.t)))));
  return col.scale(f32(a.inten));
}

rgb grain(const G7& g) {
  const modernCall& a = g.a;
  double n = hash2(plus(ip(400 * g.x), ip(97 * a.t)), ip(400 * g.y));
  return tonec(a.c2.mix(a.c1, 0.4f), (0.75 + 0.5 * n) * a.inten);
}

rgb radar(const G7& g) {
  const modernCall& a = g.a;
  double s = fexp(-6 * fract(g.th / (2 * kPi) - 0.12 * a.t + 1));
  double d = smooth(0.52, 0.48, g.r);
  double q = 0.08 * (0.5 + 0.5 * fsin(30 * g.r));
  double p = stepF(hash2(plus(ip(40 * g.xc), 50), plus(ip(40 * g.yc), 50)), 0.992);
  return tonec(a.c1, clamp01(s * g.a20 * p + (0.8 * s * g.a20 + q) * d) * a.inten);
}

rgb smoke(const G7& g) {
  const modernCall& a = g.a;
  double n = smooth(0.35, 0.8, fbm(2.5 * fbm(2 * g.x + 7, 2 * g.y - 0.25 * a.t) + 3 * g.x, 3 * g.y - 0.5 * a.t));
  double k = smooth(1.05, 0.4, a.v) * n * g.am;
  return a.c2.mix(a.c1, f32(clamp01(k))).scale(f32((0.5 + 0.5 * k) * a.inten));
}

rgb sonar(const G7& g) {
  const modernCall& a = g.a;
  double f = fract(3 * g.r - 0.4 * a.t);
  double k = clamp01(fexp(-sq((f - 0.5) / 0.06)) * (1 - g.r) * g.a20);
  return a.c2.mix(a.c1, f32(k)).scale(f32(a.inten));
}

rgb glitch(const G7& g) {
  const modernCall& a = g.a;
  std::int64_t s = floorToI64(0.6 * a.t);
  double on = stepF(0.75, hash2(s, 11));
  std::int64_t row = floorToI64(36 * g.y);
  double w = stepF(0.8, hash2(row, s));
  double q = a.u + (hash2(row, plus(s, 1)) - 0.5) * on * g.a20 * w * 0.2;
  double ty = 6 * g.y + 0.3 * a.t;
  rgb G = a.c2.mix(a.c1, f32(clamp01(1.3 * fbm(6 * q, ty))));
  rgb R = a.c2.mix(a.c1, f32(clamp01(1.3 * fbm(6 * (q + on * g.a20 * 0.03), ty))));
  return tone(R.r * a.inten, G.g * a.inten, G.b * a.inten);
}

rgb meteor(const G7& g) {
  const modernCall& a = g.a;
  double R = a.c2.r * 0.35, G = a.c2.g * 0.35, B = a.c2.b * 0.35;
  for (int i = 0; i < 3; ++i) {
    double p = fract(hash2(i, 91) + a.t / (7 + 3.1 * i));
    double hx = (1.6 * hash2(i, 17) - 0.3 + 1.2 * p) * a.aspect, hy = 0.5 * hash2(i, 43) + 0.55 * p;
    double dx = g.x - hx, dy = g.y - hy;
    double along = 0.89 * dx + 0.45 * dy, across = -0.45 * dx + 0.89 * dy;
    double k = fexp(-sq(across / 0.006)) * fexp(-sq(std::max(0.0, along) / 0.14)) * stepF(along, 0) * g.a15 *
               smooth(0, 0.08, p) * smooth(1, 0.7, p);
    R += a.c1.r * k, G += a.c1.g * k, B += a.c1.b * k;
  }
  return tone3(R, G, B, a.inten);
}

rgb tunnel(const G7& g) {
  const modernCall& a = g.a;
  double L = std::log(g.r + 0.0001);
  double s = fsin(4 * (0.6 * g.th + 1.4 * L - 1.2 * a.t));
  return a.c1.mix(a.c2, f32(0.5 + 0.5 * s)).scale(f32(smooth(-2.2, 0.5, L) * g.a15 * a.inten));
}

rgb circuit(const G7& g) {
  const modernCall& a = g.a;
  std::int64_t i = ip(24 * g.x), j = ip(24 * g.y);
  double tr = clamp01(stepF(0.985, hash2(j, 1)) + stepF(0.985, hash2(i, 2)));
  double p = fexp(-sq((fract(2 * g.x + 3 * g.y - 0.8 * a.t) - 0.5) / 0.05));
  double n = stepF(hash2(i, j), 0.992);
  double k = clamp01(0.25 * tr * g.a15 + p * tr + 0.6 * n * (0.4 + 0.4 * fsin(a.t)));
  return tonec(a.c1.mix(a.c2, 0.3f), k * a.inten);
}

// The garland's bulbs depend only on their strand and place: laid out once.
struct bulb {
  double bu, bv, phase, kr, kg, kb;
};
struct garlandLayout {
  std::array<bulb, 42> bulbs{};
  garlandLayout() {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 14; ++j) {
        double bu = (j + 0.5) / 14, h = hash2(7 * j, 13 * i), h2 = hash2(j, i + 50);
        bulbs[static_cast<std::size_t>(14 * i + j)] = {bu,       0.2 + 0.3 * i + 0.08 * std::sin(kPi * bu),
                                                       7 * hash2(j, i), 0.4 + 0.6 * h,
                                                       0.5 + 0.5 * h2,  0.6 + 0.4 * (1 - h)};
      }
    }
  }
};
const garlandLayout kGarland;

rgb garland(const G7& g) {
  const modernCall& a = g.a;
  double R = 0, G = 0, B = 0;
  const double sway = 0.08 * std::sin(kPi * a.u);
  for (int i = 0; i < 3; ++i) {
    double wire = 0.12 * fexp(-sq(std::fabs(a.v - (0.2 + 0.3 * i + sway)) / 0.004));
    R += wire, G += wire, B += wire;
    for (int j = 0; j < 14; ++j) {
      const bulb& b = kGarland.bulbs[static_cast<std::size_t>(14 * i + j)];
      double e = (sq((a.u - b.bu) * a.aspect * 3) + sq((a.v - b.bv) * 3)) / 0.004;
      if (!(e <= 16)) continue;  // fexp of anything below -16 is exactly 0 (and NaN adds nothing sound)
      double glow = fexp(-e) * (0.55 + 0.45 * fsin(b.phase + 1.1 * a.t)) * g.a15;
      R += glow * b.kr, G += glow * b.kg, B += glow * b.kb;
    }
  }
  return tone(a.inten * (0.3 * a.c2.r + a.c1.r * R), a.inten * (0.3 * a.c2.g + a.c1.g * G),
              a.inten * (0.3 * a.c2.b + a.c1.b * B));
}

rgb inkdrop(const G7& g) {
  const modernCall& a = g.a;
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    double p = fract(hash2(i, 55) + a.t / 6);
    double cx = (0.2 + 0.6 * hash2(i, 3)) * a.aspect, cy = 0.2 + 0.6 * hash2(i, 8);
    double R = 0.5 * p, d = fhypot(g.x - cx, g.y - cy);
    sum += fexp(-sq((d - R) / 0.05)) * (1 - p) * g.a20 + 0.5 * smooth(R, 0.6 * R, d) * (1 - R);
  }
  return a.c2.mix(a.c1, f32(clamp01(sum))).scale(f32(a.inten));
}

rgb oldfilm(const G7& g) {
  const modernCall& a = g.a;
  rgb col = a.c2.mix(a.c1, f32(0.3 + 0.4 * fbm(3 * g.x, 3 * g.y + 0.05 * a.t)));
  double k = stepF(hash2(ip(220 * g.x), 4), 0.995);
  double d = stepF(hash2(plus(ip(60 * g.x), ip(13 * a.t)), ip(60 * g.y)), 0.997);
  double b = (0.85 + (0.3 + 0.3 * fsin(0.9 * a.t)) * k + 0.5 * d) * (0.9 + 0.1 * fsin(11 * a.t) * fsin(3.7 * a.t)) *
             smooth(0.95, 0.45, 1.4 * g.r) * a.inten;
  return tonec(col, b);
}

rgb blizzard(const G7& g) {
  const modernCall& a = g.a;
  double gust = fbm(3, 0.35 * a.t);
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    double n = (30.0 * i + 40) / 20;
    double X = g.x * n + a.t * (0.6 + 0.4 * gust) * g.am * (0.6 + 0.4 * i);
    double Y = g.y * n + a.t * (0.8 + 0.5 * i);
    double h = hash2(floorToI64(X), floorToI64(Y));
    if (h > 0.965) sum += fexp(-(sq(fract(X) - 0.5 - 0.3 * h) + sq(fract(Y) - 0.5)) / 0.02) * (0.4 + 0.3 * i);
  }
  return tonec(a.c1, clamp01(sum) * a.inten);
}

// The confetti pieces of one moment. Each piece depends only on the time and the surface's shape, so every
// worker lays them out once for the frame it paints and reuses them for its pixels; the memo is the same
// arithmetic as laying them out anew, keyed on the exact bits of t and aspect.
struct piece {
  double cx, cy, sp, cp, s, spin, kr, kg, kb;
};
struct confettiFrame {
  std::uint64_t t = 0, aspect = 0;
  bool ok = false;
  std::array<piece, 26> p{};
};

const confettiFrame& confettiAt(double t, double aspect) {
  thread_local confettiFrame f;
  const std::uint64_t tb = std::bit_cast<std::uint64_t>(t), ab = std::bit_cast<std::uint64_t>(aspect);
  if (f.ok && f.t == tb && f.aspect == ab) return f;
  for (int i = 0; i < 26; ++i) {
    double h = hash2(i, 77);
    double phi = (1 + 2 * h) * t + i;
    f.p[static_cast<std::size_t>(i)] = {fract(0.3 * fsin(0.6 * t + i) + 13.7 * h) * aspect,
                                        fract((0.04 + 0.05 * h) * t + 7.3 * h),
                                        fsin(phi),
                                        fcos(phi),
                                        0.012 + 0.008 * h,
                                        0.5 + 0.5 * std::fabs(fsin(2 * phi)),
                                        0.4 + 0.6 * hash2(i, 2),
                                        0.4 + 0.6 * hash2(i, 4),
                                        0.4 + 0.6 * hash2(i, 6)};
  }
  f.t = tb, f.aspect = ab, f.ok = true;
  return f;
}

rgb confetti(const G7& g) {
  const modernCall& a = g.a;
  const confettiFrame& f = confettiAt(a.t, a.aspect);
  float R = 0, G = 0, B = 0;
  for (const piece& p : f.p) {
    double dx = g.x - p.cx, dy = g.y - p.cy;
    if (std::fabs(p.sp * dy + dx * p.cp) < p.s && std::fabs(p.cp * dy - dx * p.sp) < 0.6 * p.s) {
      double k = p.spin * g.a15;
      R += f32(k * p.kr);
      G += f32(k * p.kg);
      B += f32(k * p.kb);
    }
  }
  return tonec(rgb{R, G, B}, a.inten);
}

rgb droplets(const G7& g) {
  const modernCall& a = g.a;
  double s = stepF(hash2(ip(90 * g.x), ip(90 * g.y)), 0.93);
  double trails = 0;
  for (int i = 0; i < 5; ++i) {
    double h = hash2(i, 21);
    double head = fract(9 * h + a.t * (0.15 + 0.2 * h));
    if (head - 0.35 <= g.y && g.y <= head) {
      trails += 0.7 * fexp(-sq(std::fabs(g.x - a.aspect * h - 0.02 * fsin(30 * g.y + i)) / 0.004));
    }
  }
  return tonec(a.c2.mix(a.c1, 0.25f), a.inten * clamp01(0.25 * s * g.a15 + trails) * 2);
}

rgb sparkler(const G7& g) {
  const modernCall& a = g.a;
  double sum = 0;
  for (int i = 0; i < 3; ++i) {
    double cx = (0.25 + 0.5 * hash2(i, 1)) * a.aspect, cy = 0.3 + 0.4 * hash2(i, 2);
    double dx = g.x - cx, dy = g.y - cy, d = fhypot(dx, dy);
    double ray = stepF(0.75, hash2(plus(ip(20 * std::atan2(dy, dx)), ip(8 * a.t)), i));
    sum += ray * fexp(-4 * (d + 0.0001)) * (0.6 + 0.4 * fsin(13 * a.t + 20 * hash2(i, 63))) * g.a20;
  }
  return tonec(a.c1, clamp01(sum) * a.inten * 1.5);
}

rgb wormhole(const G7& g) {
  const modernCall& a = g.a;
  double r = g.r + 0.0001;
  double phi = g.th + 1.5 / r + 0.4 * a.t;
  double n = smooth(0.3, 0.75, fbm(6 * r * std::cos(phi) + 7, 6 * r * std::sin(phi) + 0.5 * a.t));
  double k = clamp01(fexp(-sq(r / 0.06)) + n * smooth(0.02, 0.25, r) * g.a20);
  return a.c2.mix(a.c1, f32(k)).scale(f32(a.inten));
}

rgb equalizer(const G7& g) {
  const modernCall& a = g.a;
  std::int64_t bar = ip(18 * a.u);
  double h = hash2(bar, 5);
  const fxAudio& au = g.c.Audio;
  double L;
  if (au.HasAudio) {
    double p = clamp01(a.u);
    L = clamp01(0.85 * (0.7 + 0.3 * h) * ((1 - p) * au.Bass + (1 - 2 * std::fabs(p - 0.5)) * au.Mid + p * au.High) +
                0.18 + 0.22 * au.BeatPulse);
  } else {
    L = clamp01((0.55 + 0.45 * fsin((2 * h + 1.2) * a.t + static_cast<double>(bar))) * (0.25 + 0.55 * h) * g.am);
  }
  double lit = stepF(1 - a.v, L);
  double cap = fexp(-sq((a.v - (1 - L)) / 0.012));
  double seg = 0.85 + 0.15 * stepF(0.02, fract(24 * a.v));
  return tonec(a.c1.mix(a.c2, f32(a.v)), seg * (0.9 * lit + 0.9 * cap) * a.inten * g.am);
}

rgb fireplace(const G7& g) {
  const modernCall& a = g.a;
  double box = stepF(a.v, 0.55) * stepF(a.u, 0.12) * stepF(0.88, a.u);
  double H = clamp01(clamp01((a.v - 0.55) * 2.2 - 0.9 * g.a20 * fbm(4 * g.x, 3 * g.y - 1.6 * a.t)) * box * 1.4);
  rgb64 F = ramp(H, fireRamp);
  double w = (0.1 + 0.05 * fsin(1.3 * a.t)) * fexp(-sq(2 * (a.v - 0.7)));
  return tone(a.inten * (F.r * box + a.c1.r * w), a.inten * (F.g * box + 0.5 * a.c1.g * w), a.inten * 0.7 * F.b * box);
}

rgb honeycomb(const G7& g) {
  const modernCall& a = g.a;
  double Y = 10 * g.y * 1.1547;
  double rowD = std::floor(Y);
  std::int64_t row = floorToI64(Y);
  double X = 10 * g.x + 0.5 * static_cast<double>(row & 1);
  double colD = std::floor(X);
  std::int64_t col = floorToI64(X);
  double c = smooth(0.55, 0.75, 1 - clamp01(1.4 * (std::fabs(fract(X) - 0.5) + std::fabs(fract(Y) - 0.5))));
  double w = fsin(1.2 * a.t - 0.5 * (colD + rowD));
  return tonec(a.c1.mix(a.c2, 0.4f), (0.25 + 0.75 * (0.5 + 0.5 * w) * hash2(col, row)) * c * g.a10 * a.inten);
}

rgb lasergrid(const G7& g) {
  const modernCall& a = g.a;
  double lx = fexp(-sq(fract(4 * g.x - 0.3 * a.t) - 0.5) / 0.001);
  double ly = fexp(-sq(fract(4 * g.y + 0.22 * a.t) - 0.5) / 0.001);
  return tonec(a.c1, clamp01(0.6 * ly + 0.6 * lx + 1.5 * lx * ly) * a.inten * g.a20);
}

rgb ornaments(const G7& g) {
  const modernCall& a = g.a;
  float R = 0, G = 0, B = 0;
  for (int i = 0; i < 6; ++i) {
    double h = hash2(i, 31);
    double cx = (0.1 + 0.8 * h) * a.aspect, cy = 1.3 * fract(3 * h + (0.05 + 0.03 * h) * a.t) - 0.15;
    double d = fhypot(g.x - cx, g.y - cy);
    double b = smooth(0.09, 0.075, d);
    if (!(b > 0)) continue;
    double side = clamp01((cx - g.x) / 0.09);
    double rim = fexp(-sq((d - 0.045) / 0.015));
    double body = (0.55 + 0.45 * side) * g.a15;
    R += f32((body * (0.4 + 0.6 * hash2(i, 3)) + 0.9 * rim) * b);
    G += f32((body * (0.3 + 0.5 * hash2(i, 5)) + 0.9 * rim) * b);
    B += f32((body * (0.5 + 0.5 * hash2(i, 9)) + 0.9 * rim) * b);
  }
  return tonec(rgb{R, G, B}, a.inten);
}

rgb spotlight(const G7& g) {
  const modernCall& a = g.a;
  double w = 0.05 + 0.06 * a.v, str = 0.35 + 0.65 * a.v;
  double k;
  if (!g.c.Live.Points.empty()) {
    const playPoint& pt = g.c.Live.Points.front();
    double phi = 0.3 * fsin(0.5 * a.t);
    double d = ((a.u - pt.X) * a.aspect * fsin(phi) - (a.v - pt.Y) * fcos(phi)) / w;
    k = fexp(-d * d) * str * g.a20;
  } else {
    double sum = 0;
    for (int i = 0; i < 2; ++i) {
      double phi = 0.7 * fsin(0.5 * a.t + 2.4 * i);
      double x0 = 0.1 + 0.8 * i;
      double d = ((a.u - x0) * a.aspect * fsin(phi) - a.v * fcos(phi)) / w;
      sum += fexp(-d * d) * str;
    }
    k = g.a20 * sum;
  }
  return tonec(a.c1.mix(a.c2, 0.25f), a.inten * clamp01(k));
}

}  // namespace

bool prepareClock(fxClock now, clockHoist& h) {
  LocalTime lt = civilTime(now, false);
  h = {wholeSeconds(now), lt.hour * 3600 + lt.minute * 60 + lt.second};
  return true;
}

fxClaim modernLink7(modernFx fx, const modernCall& a, const fxCtx* ctx) {
  static const fxCtx kZero;
  const fxCtx& c = ctx ? *ctx : kZero;
  using F = rgb (*)(const G7&);
  F paint = nullptr;
  switch (fx) {
    case modernFx::Vu: paint = vu; break;
    case modernFx::Vhs: paint = vhs; break;
    case modernFx::Clock: paint = analogClock; break;
    case modernFx::Frost: paint = frost; break;
    case modernFx::Grain: paint = grain; break;
    case modernFx::Radar: paint = radar; break;
    case modernFx::Smoke: paint = smoke; break;
    case modernFx::Sonar: paint = sonar; break;
    case modernFx::Glitch: paint = glitch; break;
    case modernFx::Meteor: paint = meteor; break;
    case modernFx::Tunnel: paint = tunnel; break;
    case modernFx::Circuit: paint = circuit; break;
    case modernFx::Garland: paint = garland; break;
    case modernFx::InkDrop: paint = inkdrop; break;
    case modernFx::OldFilm: paint = oldfilm; break;
    case modernFx::Blizzard: paint = blizzard; break;
    case modernFx::Confetti: paint = confetti; break;
    case modernFx::Droplets: paint = droplets; break;
    case modernFx::Sparkler: paint = sparkler; break;
    case modernFx::Wormhole: paint = wormhole; break;
    case modernFx::Equalizer: paint = equalizer; break;
    case modernFx::Fireplace: paint = fireplace; break;
    case modernFx::Honeycomb: paint = honeycomb; break;
    case modernFx::LaserGrid: paint = lasergrid; break;
    case modernFx::Ornaments: paint = ornaments; break;
    case modernFx::Spotlight: paint = spotlight; break;
    default: return modernLink8(fx, a, nullptr);  // the plain chain carries no prepared cells
  }
  double am = fxEffectiveAudioMul(c);
  double xc = (a.u - 0.5) * a.aspect, yc = a.v - 0.5;
  // Only the looks drawn round the centre read the angle; the others skip its atan2.
  const bool angular = paint == analogClock || paint == radar || paint == tunnel || paint == wormhole;
  G7 g{a,  c,  am, 1 + (am - 1) * 0.2, 1 + (am - 1) * 0.15, 1 + (am - 1) * 0.1, a.u * a.aspect * a.scale,
       a.v * a.scale, xc, yc, std::sqrt(xc * xc + yc * yc), angular ? std::atan2(yc, xc) : 0.0};
  return {paint(g), true};
}

fxClaim fxModern7(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, fxClock now, const fxCtx* ctx) {
  return modernLink7(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

}  // namespace lw
