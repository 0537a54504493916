// The legacy painters against an independent, plain transcription of their formulas. The transcription
// below uses none of the production helpers: it has its own tables, hash, noise and colour arithmetic.
#include "effects/core/fx_legacy.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "effects/core/fx_characters.h"
#include "effects/core/fx_depth_look.h"

namespace lw {
namespace {

namespace ref {

const double PI = 3.141592653589793;

struct Col {
  float r, g, b;
};
Col mix(Col a, Col b, double k) {
  float t = (float)k;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Col mul(Col a, double k) {
  float t = (float)k;
  return {a.r * t, a.g * t, a.b * t};
}
Col plus(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
const Col BLACK = {0, 0, 0};
const Col WHITE = {1, 1, 1};

struct Tabs {
  double sine[8193];
  double ex[8193];
  Tabs() {
    for (int i = 0; i <= 8192; i++) sine[i] = std::sin((i * 6.283185307179586) * (1.0 / 8192));
    for (int i = 0; i <= 8192; i++) ex[i] = std::exp((i * 24.0) * (1.0 / 8192) - 16);
  }
};
const Tabs& tabs() {
  static Tabs t;
  return t;
}

// Inputs here are always finite, so plain casts are safe.
long long toInt(double x) { return (long long)x; }

double fsin(double x) {
  double turns = x * 0.15915494309189535;
  double fr = turns - std::floor(turns);
  long long i = toInt(fr * 8192 + 0.5) & 8191;
  return tabs().sine[i];
}
double fcos(double x) { return fsin(x + 1.5707963267948966); }
double fhypot(double a, double b) { return std::sqrt(a * a + b * b); }
double fexp(double x) {
  if (x < -16) return 0;
  if (x > 8) return std::exp(x);
  double s = (x + 16) * 341.3333333333333;
  long long i = toInt(s);
  double f = s - i;
  if (i >= 8192) return tabs().ex[8192];
  return tabs().ex[i] + f * (tabs().ex[i + 1] - tabs().ex[i]);
}
double hash2(long long x, long long y) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u;
  h = h ^ (h >> 13);
  h = h * 1274126177u;
  h = h ^ (h >> 16);
  return (h & 16777215u) * (1.0 / 16777216);
}
double vnoise(double x, double y) {
  double x0 = std::floor(x), y0 = std::floor(y);
  double fx = x - x0, fy = y - y0;
  double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  long long xi = toInt(x0), yi = toInt(y0);
  double a = hash2(xi, yi), b = hash2(xi + 1, yi), c = hash2(xi, yi + 1), d = hash2(xi + 1, yi + 1);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}
double fbm(double x, double y) {
  return vnoise(x, y) * 0.5 + vnoise(x * 2.03, y * 2.03) * 0.25 + vnoise(x * 4.1, y * 4.1) * 0.125 +
         vnoise(x * 8.3, y * 8.3) * 0.0625;
}
double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
double smooth(double e0, double e1, double x) {
  double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
double fr(double x) { return x - std::floor(x); }
double mn4(double a, double b, double c, double d) { return std::fmin(std::fmin(a, b), std::fmin(c, d)); }

// The context as the tests build it.
struct Outline {
  std::string kind;
  double x0, v0, x1, v1;
};
struct Ctx {
  bool depth = false;              // the analytic depth field below is present
  std::vector<Outline> layout;     // boxes only
  std::vector<Outline> peers;
  bool person = false;
  double personX = 0, personY = 0;
  double bpm = 0;
};

// The analytic depth field the production test context also uses.
void depthField(double u, double v, double& d, double& nx, double& ny, double& nz) {
  d = 0.25 + 0.5 * u * v;
  nx = 0.3 * (u - 0.5);
  ny = 0.2 * (v - 0.5);
  nz = std::sqrt(1 - nx * nx - ny * ny);
}

bool sampleDepth(const Ctx& c, double u, double v, double& d, double& nx, double& ny, double& nz) {
  d = 0, nx = 0, ny = 0, nz = 1;
  if (!c.depth || !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return false;
  depthField(u, v, d, nx, ny, nz);
  return true;
}

void warp(const Ctx& c, double& u, double& v, double k) {
  double d, nx, ny, nz;
  if (!sampleDepth(c, u, v, d, nx, ny, nz) || k == 0) return;
  double e = clamp01(d);
  double u2 = clamp01(u + nx * k * (1 - 0.5 * e));
  double v2 = clamp01(v + ny * k * (1 - 0.5 * e));
  u = u2, v = v2;
}

float peerGlow(const Ctx& c, double u, double v) {
  if (c.peers.empty()) return 0;
  double best = 1;
  for (const Outline& o : c.peers) {
    double dd = fhypot(u - (o.x0 + o.x1) / 2, v - (o.v0 + o.v1) / 2);
    if (dd < best) best = dd;
  }
  if (best < 0.25) return (float)(1 - 4 * best) * 0.35f;
  return 0;
}

bool occluded(const Ctx& c, double u, double v) {
  const char* kinds[] = {"door", "lamp", "seat", "object", "screen", "vessel", "window", "picture", "storage"};
  for (const Outline& o : c.layout) {
    bool ok = false;
    for (const char* k : kinds) ok = ok || o.kind == k;
    if (!ok) continue;
    double lo_u = std::fmin(o.x0, o.x1), hi_u = std::fmax(o.x0, o.x1);
    double lo_v = std::fmin(o.v0, o.v1), hi_v = std::fmax(o.v0, o.v1);
    if (u >= lo_u && u <= hi_u && v >= lo_v && v <= hi_v) return true;
  }
  return false;
}

float cl(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

Col portal(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0) return BLACK;
  if (occluded(ctx, u, v)) return BLACK;
  double d, nx, ny, nz;
  bool known = sampleDepth(ctx, u, v, d, nx, ny, nz);
  if (known) warp(ctx, u, v, 0.25);
  double x = (u - 0.5) * aspect, y = v - 0.5, r = fhypot(x, y), a = std::atan2(y, x), R = 0.16;
  if (r < 0.65 * R) return BLACK;
  double swirl = a - 2.2 * t / (0.12 + r);
  double side = 1 + 0.5 * fcos(a - 0.4);
  double ring = 1.5 * fexp(-30 * std::fabs(r - 1.35 * R));
  double q = 0.5 + 0.5 * fsin(4 * swirl + 3 / (r + 0.08));
  double arms = q * q * q;
  double core = fexp(-3.5 * r);
  double body = clamp01((0.6 * arms + 0.8 * ring + 0.3 * core) * side);
  double wave = 0.5 + 0.5 * fsin(1.5 / (r + 0.08) - 3.5 * t);
  float g = peerGlow(ctx, u, v);
  Col col = mix(c2, c1, clamp01(0.8 * arms + 0.6 * ring));
  float hot = (float)(0.7 * fexp(-45 * std::fabs(r - 1.35 * R)));
  col.r = cl(col.r + hot);
  col.g = cl(col.g + hot);
  col.b = cl(col.b + 1.2f * hot);
  if (known) col = mul(col, 0.85 + 0.3 * (0.6 * nx + 0.4 * ny + 0.2 * d));
  float b = (float)(0.15 * wave + body) + g;
  if (r < R) b = b * (float)smooth(0.65 * R, R, r);
  return mul(col, inten * b);
}

Col plasma(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0 || occluded(ctx, u, v)) return BLACK;
  double d, nx, ny, nz;
  bool known = sampleDepth(ctx, u, v, d, nx, ny, nz);
  if (known) warp(ctx, u, v, 0.25);
  double x = (u - 0.5) * aspect, y = v - 0.5;
  double p1 = fsin(fcos(4 * y + 1.6 * t) + 5 * x + 2.3 * t);
  double p2 = fcos(fsin(5 * x - 2.3 * t) + 6 * y + 0.9 * t);
  double p3 = fsin(4.5 * (x + y) + 1.5 * p1 - 1.6 * t);
  double P = (p1 + p2 + p3) / 3;
  double filament = fexp(-std::fabs(P) / 0.09);
  double grain = std::pow(smooth(0.65, 0.85, fbm(8 * x + t, 8 * y - t)), 3);
  double bright = 0.8 * filament + 0.6 * grain + 0.25 * (0.5 + 0.5 * P);
  Col col = mix(c2, c1, clamp01(0.5 + 0.5 * P));
  col = mix(col, WHITE, 0.85 * std::pow(clamp01(filament), 3));
  if (known) col = mul(col, 0.85 + 0.3 * (nx * nx + ny * ny + 0.5 * d));
  return mul(col, clamp01(bright) * inten);
}

Col heart(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0 || occluded(ctx, u, v)) return BLACK;
  double ph = std::fmod(1.25 * t, 1);
  double beat = 0;
  if (ph < 0.15) beat = 0.4 * fsin(PI * ph / 0.15);
  else if (ph >= 0.2 && ph < 0.45) beat = 0.85 * fsin(4 * PI * (ph - 0.2)) * fsin(4 * PI * (ph - 0.2));
  double s = 1 + 0.18 * beat;
  double x = 2.2 * (u - 0.5) * aspect / s;
  double y = -2.2 * (v - 0.48) / s - 0.35 * std::sqrt(std::fabs(x));
  double q = x * x + y * y;
  if (q > 1.4) return mul(c2, fexp(-6 * (std::sqrt(q) - 1)) * (0.3 + 0.55 * beat) * inten);
  double z = std::sqrt(std::fmax(0, 1 - q / 1.4));
  double tex = 0.4 * smooth(0.55, 0.62, fbm(6 * x, 6 * y));
  double lam = std::fmax(0, 0.577 * x / 1.2 + 0.577 * y / 1.2 + 0.577 * z);
  double spec = 0.65 * std::pow(std::fmax(0, 2 * z * lam - 0.577), 16);
  Col col = mul(mix(c1, c2, clamp01(0.55 * lam + 0.35 + tex)), 0.75 * lam + 0.45 + tex);
  col = mix(col, mul(Col{1, 0.85f, 0.85f}, spec), spec);
  return mul(col, inten);
}

Col moon(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0) return BLACK;
  double x = (u - 0.5) * aspect, y = v - 0.5, q = x * x + y * y, R = 0.32;
  if (q > 0.1024) {
    double r = std::sqrt(q);
    double halo = clamp01(0.75 * fexp(-18 * (r - R)) + 0.25 * fexp(-4 * (r - R)));
    return mul(mix(c2, c1, halo), halo * inten);
  }
  double X = x / R, Y = y / R, Z = std::sqrt(std::fmax(0, 1 - X * X - Y * Y));
  double lon = std::atan2(X, Z) + 0.02 * t;
  double lat = std::asin(Y > 1 ? 1 : (Y < -1 ? -1 : Y));
  double craters = smooth(0.35, 0.65, fbm(4 * lon, 4 * lat));
  double maria = smooth(0.42, 0.58, fbm(1.5 * lon + 3, 1.5 * lat + 2));
  double lam = std::fmax(0, 0.707 * X + 0.2 * Y + 0.678 * Z);
  double b = (0.75 - 0.35 * maria + 0.25 * craters) * (0.85 * lam + 0.15) * smooth(0, 0.15, lam) *
             (0.6 + 0.4 * std::pow(Z, 0.4));
  double d, nx, ny, nz;
  if (sampleDepth(ctx, u, v, d, nx, ny, nz)) b = b * (0.85 + 0.15 * (0.707 * nx + 0.2 * ny));
  return mul(mix(c2, c1, clamp01(b)), inten);
}

Col icicles(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0) return BLACK;
  double X = u * aspect / 0.05, k = std::floor(X), fx = X - k;
  double h1 = hash2(toInt(k), 31), h2 = hash2(toInt(k), 77);
  double L = 0.35 + 0.55 * h1, w = 0.35 + 0.25 * h2;
  double p = std::fmod((0.4 + 0.5 * h1) * t + 5 * h1, 1.2);
  double ice = 0, edge = 0, drop = 0;
  if (v < L) {
    double half = 0.5 * w * std::pow(1 - v / L, 0.65);
    if (std::fabs(fx - 0.5) < half) {
      double c = (fx - 0.5) / half;
      double shade = std::sqrt(std::fmax(0, 1 - c * c));
      double n = vnoise(3 * k + 2 * c, 25 * v);
      edge = 1.2 * std::pow(1 - shade, 2.5);
      ice = 0.65 + 0.35 * shade + 0.2 * n;
    }
  }
  if (p > 0.8 && p < 1.15) {
    double e = fhypot((fx - 0.5) * 0.05 * aspect, 0.8 * (v - (L + 0.25 * p)));
    if (e < 0.012) drop = 1 - e / 0.012;
  }
  double d, nx, ny, nz, light = 0;
  if (sampleDepth(ctx, u, v, d, nx, ny, nz)) light = (d + 0.3 * nx) * 0.15;
  Col iceC = mix(c2, Col{0.92f, 0.98f, 1}, clamp01(0.7 * ice + 0.8 * edge));
  if (drop > 0) iceC = mix(iceC, WHITE, drop);
  Col bg = mul(c1, 0.08 * (1 - v));
  return mul(mix(bg, iceC, clamp01(ice + drop + light)), inten);
}

Col spot(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0) return BLACK;
  double cx = 0.5 + 0.28 * fsin(1.2 * t), cy = 0.5 + 0.18 * fcos(0.9 * t);
  double sp = smooth(0.28, 0.056, fhypot((u - cx) * aspect, v - cy));
  double n = fbm(15 * (u + 0.05 * t), 15 * (v - 0.08 * t));
  double b = 0.75 * sp + 0.25 * n * sp;
  double d, nx, ny, nz;
  if (sampleDepth(ctx, u, v, d, nx, ny, nz)) b = b * (0.75 + 0.5 * d);
  double k = clamp01(b);
  return mul(mix(c2, c1, k), k * inten);
}

Col bulbs(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0) return BLACK;
  double m = mn4(u, 1 - u, v, 1 - v);
  if (m > 0.117) return BLACK;
  double s;
  if (v < 0.065) s = u * aspect;
  else if (u > 0.935) s = aspect + v;
  else if (v > 0.935) s = aspect + 1 + (1 - u) * aspect;
  else s = 2 * aspect + 1 + (1 - v);
  double k = std::floor(s / 0.12), f = s / 0.12 - k - 0.5;
  double e = fhypot(0.12 * f, m - 0.039);
  if (e < 0.028) {
    double dome = std::sqrt(std::fmax(0, 1 - (e / 0.028) * (e / 0.028)));
    double hot = 1.5 * fexp(-85 * e);
    if (fsin(0.85 * k - 4 * t) > -0.2) {
      Col col = mul(c1, 0.6 * dome + hot);
      col.r = (float)clamp01(col.r + 0.4 * hot);
      col.g = (float)clamp01(col.g + 0.25 * hot);
      return mul(col, inten);
    }
    return mul(Col{0.08f, 0.08f, 0.09f}, inten);
  }
  double glow = 0.4 * fexp(-16 * (e - 0.028));
  double d, nx, ny, nz;
  if (sampleDepth(ctx, u, v, d, nx, ny, nz)) glow = glow * (0.8 + 0.2 * (nx + ny));
  return mul(c1, glow * inten);
}

Col eye(double u, double v, double t, Col c1, Col c2, double aspect, double inten, const Ctx& ctx) {
  if (inten <= 0) return BLACK;
  double x = (u - 0.5) * aspect, y = v - 0.5, R = 0.35;
  double ph = std::fmod(0.35 * t, 1);
  double blink = ph > 0.94 ? fsin(PI * (ph - 0.94) / 0.06) : 0;
  double lid = 0.28 * (1 - 0.95 * blink);
  if (std::fabs(y) > lid) return mul(c2, 0.05 * inten);
  if (x * x + y * y > 0.1225) return mul(c2, 0.1 * inten);
  double X = x / R, Y = y / R, Z = std::sqrt(std::fmax(0, 1 - X * X - Y * Y));
  double gx = 0.12 * fsin(0.8 * t), gy = 0.08 * fcos(0.6 * t);
  if (ctx.person) gx = (ctx.personX - 0.5) * 0.3, gy = (ctx.personY - 0.5) * 0.2;
  double ex = x - gx * aspect, ey = y - gy, e = fhypot(ex, ey);
  double p = 0.05 + 0.02 * fsin(1.5 * t);
  Col col;
  if (e < p) col = Col{0.01f, 0.01f, 0.02f};
  else if (e < 0.14) col = mix(c1, c2, 0.5 * smooth(p, 0.14, e) + 0.5 * fbm(25 * e, 6 * std::atan2(ey, ex)));
  else col = mul(mix(Col{0.93f, 0.91f, 0.9f}, Col{0.8f, 0.15f, 0.15f}, 0.35 * smooth(0.62, 0.75, fbm(18 * x, 18 * y))),
                 0.7 + 0.3 * Z);
  double g = fhypot(ex - 0.04, ey + 0.04);
  if (g < 0.025) col = mix(col, WHITE, 0.9 * (1 - g / 0.025));
  return mul(col, inten);
}

Col mouth(double u, double v, double t, Col c1, Col c2, double aspect, double inten) {
  if (inten <= 0) return BLACK;
  double x = (u - 0.5) * aspect, y = v - 0.5, h = 0.12 + 0.08 * fsin(3 * t);
  double outer = fhypot(x / 0.38, y / h), inner = fhypot(x / 0.32, y / (0.75 * h));
  if (outer > 1) return mul(c2, 0.1 * inten);
  if (inner < 1) return mul(mix(mul(c1, 0.2), BLACK, 0.8 * (1 - inner)), inten);
  double w = 1 - std::fabs(outer - 0.85) / 0.15;
  return mul(mix(c1, Col{0.9f, 0.3f, 0.4f}, 0.6 * w), inten);
}

bool tri(double x, double y, double cx, double cy, double s) {
  return y > cy && y < cy + 0.9 * s && std::fabs(x - cx) < 0.6 * (cy + 0.9 * s - y);
}
Col jack(double u, double v, double t, Col c1, Col c2, double aspect) {
  double x = (u - 0.5) * aspect, y = v - 0.5, r = fhypot(x, y);
  Col body = mix(c2, c1, clamp01(1.2 - 1.4 * r));
  double flicker = 0.8 + 0.2 * fsin(6 * t);
  if (tri(x, y, -0.18, -0.2, 0.18) || tri(x, y, 0.18, -0.2, 0.18)) return mul(c1, flicker);
  if (y > 0.12 && y < 0.32 && std::fabs(x) < 0.34) {
    long long col = toInt((x + 0.34) / 0.085);
    if (col % 2 == 0) return mul(c1, flicker);
    if (y < 0.2) return mul(c1, flicker);
  }
  return mul(body, 0.55);
}

Col bats(double u, double v, double t, Col c1, Col c2, double aspect, double inten) {
  if (inten <= 0) return BLACK;
  Col bg = mul(c2, 0.2 * (1 - 0.5 * v));
  double acc = 0;
  for (int i = 0; i <= 8; i++) {
    double o = 13.37 * i, k = 0.25 + 0.15 * hash2(i, 1);
    double z = 0.3 + 1.2 * std::fmod(0.3 * k * t + 0.1 * o, 1);
    double cx = 0.5 + 0.45 * 0.8 * fsin(k * t + o) / z;
    double cy = 0.5 + 0.45 * (0.5 * fcos(0.7 * k * t + 2 * o) - 0.1) / z;
    double size = 0.06 / z, lx = (u - cx) * aspect / size, ly = (v - cy) / size;
    if (std::fabs(lx) < 2 && std::fabs(ly) < 1.5) {
      double flap = fsin(t * 8 / std::sqrt(z) + 5 * o);
      bool onBody = fhypot(2 * lx, ly) < 0.4;
      bool onWing = std::fabs(lx) < 1.6 && std::fabs(ly - std::fabs(lx) * flap * 0.35) < 0.8 - 0.35 * std::fabs(lx) &&
                    ly > -0.4;
      if (onBody || onWing) acc = std::fmax(acc, smooth(2, 0.4, z));
    }
  }
  return mul(mix(bg, Col{0.02f, 0.01f, 0.03f}, clamp01(acc)), inten);
}

Col flash(double u, double v, double t, Col c1, Col c2, double aspect, double inten) {
  if (inten <= 0) return BLACK;
  double p = std::fmod(4 * t, 1), fl = 1.5 * fexp(-9 * p);
  double r = fhypot((u - 0.5) * aspect, v - 0.5), ring = 0.5 * fexp(-20 * std::fabs(r - 1.2 * p));
  double k = clamp01(ring + fl);
  return mul(mix(c2, c1, k), k * inten);
}

Col legacy(const std::string& id, double u, double v, double t, Col c1, Col c2, double scale, double inten,
           double aspect, const Ctx& ctx) {
  std::string bare = id.rfind("fx:", 0) == 0 ? id.substr(3) : id;
  if (bare.rfind("car-", 0) == 0) return BLACK;
  double d, nx, ny, nz;
  if (!sampleDepth(ctx, u, v, d, nx, ny, nz)) d = 0.35 + 0.3 * (1 - v), nx = 0, ny = 0, nz = 1;
  double lit = clamp01(-0.4 * nx + 0.55 * ny + 0.72 * nz);
  double rim = std::pow(clamp01(1 - std::fabs(nz)), 2.2);
  double uw = u + (d - 0.5) * nx * 0.03, vw = v + (d - 0.5) * ny * 0.03;
  double px = (uw - 0.5) * aspect, py = vw - 0.5;
  double sx = u * aspect * scale, sy = v * scale;
  double L = 0.7 + 0.3 * lit;

  if (id == "eye") return eye(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "mouth") return mouth(u, v, t, c1, c2, aspect, inten);
  if (id == "jack") return jack(u, v, t, c1, c2, aspect);
  if (id == "bats") return bats(u, v, t, c1, c2, aspect, inten);
  if (id == "flash") return flash(u, v, t, c1, c2, aspect, inten);
  if (id == "portal") return portal(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "plasma") return plasma(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "heart") return heart(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "moon") return moon(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "icicles") return icicles(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "spot") return spot(u, v, t, c1, c2, aspect, inten, ctx);
  if (id == "bulbs") return bulbs(u, v, t, c1, c2, aspect, inten, ctx);

  if (id == "fog") {
    double n = fbm(2 * sx + 0.18 * t + 0.3 * nx, 2 * sy - 0.07 * t + 0.3 * ny);
    double k = (0.55 + 0.45 * (1 - d)) * smooth(0.25, 0.82, n) * clamp01(inten + 0.3);
    return plus(mix(c2, c1, k), mul(c1, 0.12 * rim));
  }
  if (id == "web") {
    double a = std::atan2(py, px), r = fhypot(px, py);
    double spokes = std::exp(-(18 * std::fabs(fsin(6 * a))) * (18 * std::fabs(fsin(6 * a))));
    double rings = std::exp(-(10 * std::fabs(fsin(28 * r))) * (10 * std::fabs(fsin(28 * r))));
    double m = clamp01(std::fmax(spokes, rings * smooth(0.95, 0.75, r)));
    double k = clamp01((0.75 + 0.25 * fsin(2 * t + 6 * r) + 0.2 * rim) * m);
    return mix(c2, c1, k);
  }
  if (id == "gift") {
    double ribbon = std::fmax(smooth(0.085, 0.055, std::fabs(uw - 0.5)), smooth(0.085, 0.055, std::fabs(vw - 0.5)));
    double shimmer = fsin(18 * uw + 18 * vw + 1.2 * t);
    double glow = std::exp(-14 * fhypot(px, py));
    return plus(mix(mul(c1, 0.72 + 0.28 * lit + 0.15 * shimmer), c2, ribbon), mul(Col{1, 0.95f, 0.8f}, 0.5 * glow));
  }
  if (id == "snow") {
    double acc = 0;
    for (int i = 0; i < 3; i++) {
      double s = 14 + 10 * i;
      double gy = v * s + (0.8 + 0.5 * i) * t;
      double gx = 0.55 * fsin(0.5 * t + i + 2 * v) + u * aspect * s;
      double h = hash2(toInt(std::floor(gx)), toInt(std::floor(gy)) + 97 * i);
      if (h > 0.76) acc = std::fmax(acc, (0.6 + 0.4 * d) * smooth(0.2, 0.04, fhypot(fr(gx) - 0.5, fr(gy) - 0.5)));
    }
    return plus(mix(c2, c1, acc), mul(c1, 0.15 * rim));
  }
  if (id == "blood") {
    double X = 12 * u * aspect;
    long long c = toInt(X);
    double f = std::fabs(std::fmod(X, 1) - 0.5);
    double speed = 0.22 + 0.68 * hash2(c, 5);
    double length = clamp01(std::fmod(hash2(c, 9) + 0.18 * t, 1.5) * speed * 1.8);
    double end = length * speed + 0.05;
    double drip = smooth(0.32, 0.16, f) * smooth(end + 0.03, end - 0.02, v);
    double core = std::exp(-((f - 0.08) * 16) * ((f - 0.08) * 16));
    return plus(mix(c2, c1, drip), mul(Col{1, 0.85f, 0.85f}, core * drip * 0.45));
  }
  if (id == "candy") {
    double p = std::fmod((uw * aspect + vw) * 7 - 0.65 * t, 1);
    if (p < 0) p += 1;
    double stripe = p < 0.05 ? 0.5 * smooth(0, 0.05, p) : (1 - smooth(0.95, 1, p)) * smooth(0.45, 0.55, p);
    double gloss = std::pow(std::fmax(0, fsin(PI * p)), 4);
    return plus(mul(mix(c1, c2, stripe), 0.75 + 0.25 * lit), mul(WHITE, gloss * 0.35 * (0.5 + 0.5 * lit)));
  }
  if (id == "chase") {
    double p = std::fmod((uw * aspect + vw) * 9 - 3.2 * t, 1);
    if (p < 0) p += 1;
    double band = std::exp(-((p - 0.5) * 3.4) * ((p - 0.5) * 3.4));
    return plus(mul(mix(c2, c1, band), 0.72 + 0.28 * lit), mul(c1, 0.25 * band));
  }
  if (id == "pulse") {
    double bpm = ctx.bpm <= 0 ? 120 : ctx.bpm;
    double r = fhypot(px, py);
    double s = fsin(3 * d + 2 * PI * t * bpm / 60 - 4 * r);
    return mul(mix(c1, c2, 0.5 + 0.5 * s), (0.65 + 0.35 * lit + 0.15 * rim) * inten);
  }
  if (id == "solid") return mul(mix(c1, c2, 0.25 * rim), (0.62 + 0.38 * lit + 0.18 * rim) * inten);
  if (id == "toxic") {
    double n = fbm(3 * sx + 0.32 * t + 1.2 * d, 3 * sy - 0.42 * t);
    double w = std::pow(0.5 + 0.5 * fsin(6 * n + 18 * uw - 1.5 * t), 4);
    return mix(c2, c1, clamp01(smooth(0.32, 0.68, n) + 0.25 * w));
  }
  if (id == "aurora") {
    double n = fbm(1.5 * sx + 0.22 * t + 0.3 * nx, 0.8 * sy + 1.2 * d);
    double curtain = smooth(0, 0.55, 0.5 + 0.5 * fsin(4.5 * n + 3.2 * v + 0.45 * t));
    double ripple = fsin(26 * uw + 8 * n - 0.8 * t);
    return mul(mix(c1, c2, n), curtain * (0.65 + 0.35 * ripple) * (1 - 0.42 * v) * L);
  }
  if (id == "fire" || id == "embers") {
    double n = fbm(3 * sx + 0.4 * nx, 3 * sy - 2.4 * t + 1.5 * d);
    double f = clamp01(1.65 * clamp01(1.25 * v - 0.75 * n + 0.15));
    if (id == "embers")
      f = smooth(0.91, 1, hash2(toInt(14 * sx), toInt(std::floor(14 * sy + 3.2 * t)))) * (0.4 + 0.6 * v) * L;
    return mul(mix(c2, c1, f), clamp01(1.45 * f) * (0.75 + 0.25 * lit));
  }
  if (id == "ghosts") {
    double acc = 0;
    for (int i = 0; i <= 3; i++) {
      double gx = std::fmod(0.1 * fsin(0.5 * t + 2 * i) + 0.2 + 0.25 * i, 1);
      double gy = std::fmod(1.2 - std::fmod(0.06 * t + 0.27 * i, 1.4), 1.4);
      double dx = (u - gx) * aspect;
      double g = smooth(0.16, 0.08, fhypot(dx, v - gy));
      if (v > gy) g = g * smooth(0, 0.3, 0.3 - (v - gy)) * smooth(0.14, 0.04, std::fabs(dx));
      acc = std::fmax(acc, 0.92 * g);
    }
    return mix(c2, c1, acc);
  }
  if (id == "haunted") {
    bool cross = std::fabs(u - 0.5) < 0.02 || std::fabs(v - 0.5) < 0.02;
    double flicker = 0.8 + 0.2 * fsin(5 * t + 3 * u);
    double shadow = smooth(0.2, 0, fhypot((u - (0.5 + 0.3 * fsin(0.6 * t))) * aspect, v - 0.55));
    double k = clamp01(flicker * 0.9 * (cross ? 0.15 : 1));
    return mul(mix(c2, c1, k), 1 - 0.85 * shadow);
  }
  if (id == "stars" || id == "glitter" || id == "twinkle") {
    double gx = 22 * u * aspect, gy = 22 * v;
    double h = hash2(toInt(gx), toInt(gy));
    double tw = h > 0.76 ? std::pow(0.5 + 0.5 * fsin(40 * h + 3.4 * t), 2) : 0;
    double star = tw * smooth(0.36, 0.04, fhypot(gx - toInt(gx) - 0.5, gy - toInt(gy) - 0.5)) * L;
    return plus(mix(c2, c1, star), mul(WHITE, 0.25 * star));
  }
  if (id == "warm" || id == "bokeh" || id == "pumpkin" || id == "frameglow") {
    double r = fhypot(px, py);
    double flicker = fsin(5 * fbm(t, 0) + 7 * t);
    double k = clamp01(1.12 - 1.2 * r) * (0.85 + 0.15 * flicker) * L;
    return mul(mix(c2, c1, k), 0.5 + 0.5 * k + 0.15 * rim);
  }
  if (id == "lightning") {
    double cloud = fbm(2 * sx, 2 * sy + 0.35 * t);
    double q = clamp01(2 * fsin(1.7 * t) * fsin(5.3 * t) - 0.9);
    double fl = 6 * q * q;
    double bolt = fexp(-42 * std::fabs(uw - 0.5 - 0.22 * fsin(10 * vw + 7 * std::floor(1.7 * t))));
    Col base = mul(c2, 0.6 * cloud * L);
    return mix(base, c1, clamp01(0.18 * fl + bolt * clamp01(fl) + 0.2 * rim * fl));
  }
  if (id == "outline" || id == "outline-xmas" || id == "outline-orange") {
    double e = fexp(-20 * mn4(u, 1 - u, v, 1 - v));
    double s = fsin(2 * t + 6 * u + 6 * v);
    return mul(mix(c2, c1, 0.5 + 0.5 * s), e * inten);
  }
  if (id == "eyes") {
    double acc = 0;
    for (int i = 0; i <= 4; i++) {
      double cx = 0.15 + 0.7 * hash2(i, 1), cy = 0.2 + 0.6 * hash2(i, 2);
      double open = smooth(0, 0.2, fsin(0.7 * t + 1.9 * i));
      acc = std::fmax(acc, open * smooth(0.028, 0.01, fhypot((u - cx - (-0.03)) * aspect, (v - cy) * 3)));
      acc = std::fmax(acc, open * smooth(0.028, 0.01, fhypot((u - cx - 0.03) * aspect, (v - cy) * 3)));
    }
    return mix(c2, c1, acc);
  }
  return mix(c2, c1, 0.5 + 0.5 * fsin(2 * t + 3 * u));
}

}  // namespace ref

// The production context matching a ref::Ctx.
struct CtxPair {
  ref::Ctx r;
  std::vector<fxOutline> layout, peers;
  std::vector<std::vector<fxPoint>> people;
  fxCtx c;

  static bool depthAt(const void*, double u, double v, fxDepthSample& s) {
    ref::depthField(u, v, s.d, s.nx, s.ny, s.nz);
    return true;
  }

  explicit CtxPair(bool depth) {
    r.depth = depth;
    if (depth) {
      c.DepthAt.fn = &depthAt;
      r.layout = {{"door", 0.05, 0.6, 0.25, 0.95}, {"Door", 0.7, 0.1, 0.9, 0.3}, {"lamp", 0.95, 0.2, 0.8, 0.45}};
      r.peers = {{"wall", 0.3, 0.3, 0.5, 0.5}};
      r.person = true;
      r.personX = 0.7, r.personY = 0.35;
      r.bpm = 96;
    }
    for (const auto& o : r.layout) layout.push_back(fxOutline{{}, o.kind, o.x0, o.v0, o.x1, o.v1});
    for (const auto& o : r.peers) peers.push_back(fxOutline{{}, o.kind, o.x0, o.v0, o.x1, o.v1});
    if (r.person) people.push_back({{r.personX, r.personY}, {0.1, 0.1}});
    c.Layout = layout;
    c.Peers = peers;
    c.Live.People = people;
    c.TempoBPM = r.bpm;
  }
  CtxPair(const CtxPair&) = delete;
};

const char* const kIds[] = {"eye",     "fog",     "web",     "bats",     "eyes",         "fire",         "gift",
                            "jack",    "moon",    "snow",    "spot",     "warm",         "blood",        "bokeh",
                            "bulbs",   "candy",   "chase",   "flash",    "heart",        "mouth",        "pulse",
                            "solid",   "stars",   "toxic",   "aurora",   "embers",       "ghosts",       "plasma",
                            "portal",  "glitter", "haunted", "icicles",  "outline",      "pumpkin",      "twinkle",
                            "frameglow", "lightning", "outline-xmas", "outline-orange",
                            // the default wave and the black "car-" ids
                            "", "unknown-id", "fx:fog", "Fog", "car-red", "fx:car-blue"};

bool sameBits(rgb a, ref::Col b) {
  return std::bit_cast<std::uint32_t>(a.r) == std::bit_cast<std::uint32_t>(b.r) &&
         std::bit_cast<std::uint32_t>(a.g) == std::bit_cast<std::uint32_t>(b.g) &&
         std::bit_cast<std::uint32_t>(a.b) == std::bit_cast<std::uint32_t>(b.b);
}

TEST(FxLegacy, EveryIdMatchesTheTranscriptionBitForBit) {
  const int W = 64, H = 36;
  const double aspect = double(W) / H;
  const rgb c1{1.0f, 0.45f, 0.1f}, c2{0.1f, 0.2f, 0.6f};
  const ref::Col r1{1.0f, 0.45f, 0.1f}, r2{0.1f, 0.2f, 0.6f};
  const double times[] = {0.0, 1.37, -4.6};
  for (bool depth : {false, true}) {
    CtxPair ctx(depth);
    for (const char* id : kIds) {
      const LegacyKind kind = fxLegacyKindOf(id);
      int mismatches = 0;
      for (double t : times) {
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W, v = (y + 0.5) / H;
            rgb got = fxLegacyPixelKind(kind, u, v, t, c1, c2, 1.3, 0.8, aspect, ctx.c);
            ref::Col want = ref::legacy(id, u, v, t, r1, r2, 1.3, 0.8, aspect, ctx.r);
            if (!sameBits(got, want) && mismatches++ < 3) {
              ADD_FAILURE() << "id " << id << " depth " << depth << " t " << t << " at " << x << "," << y
                            << ": got " << got.r << " " << got.g << " " << got.b << " want " << want.r << " "
                            << want.g << " " << want.b;
            }
            EXPECT_EQ(fxLegacyPixel(id, u, v, t, c1, c2, 1.3, 0.8, aspect, ctx.c), got);
          }
        }
      }
      EXPECT_EQ(mismatches, 0) << id << " depth " << depth;
    }
  }
}

bool sameBits(rgb a, rgb b) {
  return std::bit_cast<std::uint32_t>(a.r) == std::bit_cast<std::uint32_t>(b.r) &&
         std::bit_cast<std::uint32_t>(a.g) == std::bit_cast<std::uint32_t>(b.g) &&
         std::bit_cast<std::uint32_t>(a.b) == std::bit_cast<std::uint32_t>(b.b);
}

// The span painter equals the per-pixel painter for every kind, with and without room depth, on a table of
// points that holds edges, out-of-range, huge and non-finite coordinates.
TEST(FxLegacy, SpanEqualsPixelForEveryKind) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double pts[][2] = {{0.5, 0.5}, {0, 0}, {1, 1}, {0.999, 0.001}, {-0.25, 1.5}, {1e4, -1e4},
                           {3e9, 0.2},  {0.3, -7e12}, {nan, 0.4}, {0.6, nan}, {inf, -inf}, {0.123456789, 0.87654321}};
  constexpr int n = sizeof pts / sizeof pts[0];
  double u[n], v[n];
  for (int i = 0; i < n; ++i) u[i] = pts[i][0], v[i] = pts[i][1];
  const rgb c1{1.0f, 0.45f, 0.1f}, c2{0.1f, 0.2f, 0.6f};
  for (bool depth : {false, true}) {
    CtxPair ctx(depth);
    for (int k = 0; k <= static_cast<int>(LegacyKind::Edge); ++k) {
      const auto kind = static_cast<LegacyKind>(k);
      for (double t : {0.0, 2.75, -1e7}) {
        rgb out[n];
        fxLegacySpan(kind, u, v, n, t, c1, c2, 1.3, 0.8, 1.7, ctx.c, out);
        for (int i = 0; i < n; ++i) {
          const rgb want = fxLegacyPixelKind(kind, u[i], v[i], t, c1, c2, 1.3, 0.8, 1.7, ctx.c);
          EXPECT_TRUE(sameBits(out[i], want)) << "kind " << k << " depth " << depth << " t " << t << " point " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lw
