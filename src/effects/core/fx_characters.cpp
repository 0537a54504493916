#include "effects/core/fx_characters.h"

#include <algorithm>
#include <cmath>

#include "base/checked_cast.h"
#include "base/math_constants.h"

namespace lw {
namespace {

constexpr rgb kBlack{0, 0, 0};
constexpr rgb kWhite{1, 1, 1};

float f32(double x) { return static_cast<float>(x); }

// An upward-pointing carved triangle: apex (cx, cy), base 0.9*s below it and 1.08*s wide.
bool inCarvedTriangle(double x, double y, double cx, double cy, double s) {
  return cy < y && y < cy + 0.9 * s && std::fabs(x - cx) < 0.6 * (cy + 0.9 * s - y);
}

}  // namespace

rgb fxEye3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  double x = (u - 0.5) * aspect, y = v - 0.5;
  const double R = 0.35;
  double ph = std::fmod(0.35 * t, 1);
  double blink = ph > 0.94 ? fsin(kPi * (ph - 0.94) / 0.06) : 0;
  double lid = 0.28 * (1 - 0.95 * blink);
  if (std::fabs(y) > lid) return c2.scale(f32(0.05 * inten));
  if (x * x + y * y > 0.1225) return c2.scale(f32(0.1 * inten));
  double X = x / R, Y = y / R;
  double Z = std::sqrt(std::max(0.0, 1 - X * X - Y * Y));
  double gx = 0.12 * fsin(0.8 * t), gy = 0.08 * fcos(0.6 * t);
  if (!ctx.Live.People.empty() && !ctx.Live.People[0].empty()) {
    const fxPoint& p = ctx.Live.People[0][0];
    gx = (p.X - 0.5) * 0.3;
    gy = (p.Y - 0.5) * 0.2;
  }
  double ex = x - gx * aspect, ey = y - gy;
  double e = fhypot(ex, ey);
  double pupil = 0.05 + 0.02 * fsin(1.5 * t);
  rgb col;
  if (e < pupil) {
    col = rgb{0.01f, 0.01f, 0.02f};
  } else if (e < 0.14) {
    col = c1.mix(c2, f32(0.5 * smooth(pupil, 0.14, e) + 0.5 * fbm(25 * e, 6 * std::atan2(ey, ex))));
  } else {
    double veins = 0.35 * smooth(0.62, 0.75, fbm(18 * x, 18 * y));
    col = rgb{0.93f, 0.91f, 0.9f}.mix(rgb{0.8f, 0.15f, 0.15f}, f32(veins)).scale(f32(0.7 + 0.3 * Z));
  }
  double g = fhypot(ex - 0.04, ey + 0.04);
  if (g < 0.025) col = col.mix(kWhite, f32(0.9 * (1 - g / 0.025)));
  return col.scale(f32(inten));
}

rgb fxMouth3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx&) {
  if (inten <= 0) return kBlack;
  double x = (u - 0.5) * aspect, y = v - 0.5;
  double h = 0.12 + 0.08 * fsin(3 * t);
  double outer = fhypot(x / 0.38, y / h);
  double inner = fhypot(x / 0.32, y / (0.75 * h));
  if (outer > 1) return c2.scale(f32(0.1 * inten));
  if (inner < 1) return c1.scale(0.2f).mix(kBlack, f32(0.8 * (1 - inner))).scale(f32(inten));
  double w = 1 - std::fabs(outer - 0.85) / 0.15;
  return c1.mix(rgb{0.9f, 0.3f, 0.4f}, f32(0.6 * w)).scale(f32(inten));
}

rgb jackFace(double u, double v, double t, rgb c1, rgb c2, double aspect) {
  double x = (u - 0.5) * aspect, y = v - 0.5;
  double r = fhypot(x, y);
  rgb body = c2.mix(c1, f32(clamp01(1.2 - 1.4 * r)));
  double flicker = 0.8 + 0.2 * fsin(6 * t);
  if (inCarvedTriangle(x, y, -0.18, -0.2, 0.18) || inCarvedTriangle(x, y, 0.18, -0.2, 0.18)) {
    return c1.scale(f32(flicker));
  }
  if (0.12 < y && y < 0.32 && std::fabs(x) < 0.34) {
    std::int64_t column = truncToI64((x + 0.34) / 0.085);
    if (column % 2 == 0 || y < 0.2) return c1.scale(f32(flicker));
  }
  return body.scale(0.55f);
}

rgb fxBats3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx&) {
  if (inten <= 0) return kBlack;
  rgb background = c2.scale(f32(0.2 * (1 - 0.5 * v)));
  double acc = 0;
  for (int i = 0; i < 9; ++i) {
    double o = 13.37 * i;
    double k = 0.25 + 0.15 * hash2(i, 1);
    double z = 0.3 + 1.2 * std::fmod(0.3 * k * t + 0.1 * o, 1);
    double cx = 0.5 + 0.45 * 0.8 * fsin(k * t + o) / z;
    double cy = 0.5 + 0.45 * (0.5 * fcos(0.7 * k * t + 2 * o) - 0.1) / z;
    double size = 0.06 / z;
    double lx = (u - cx) * aspect / size, ly = (v - cy) / size;
    if (std::fabs(lx) < 2 && std::fabs(ly) < 1.5) {
      double flap = fsin(t * 8 / std::sqrt(z) + 5 * o);
      bool body = fhypot(2 * lx, ly) < 0.4;
      double alx = std::fabs(lx);
      bool wing = alx < 1.6 && std::fabs(ly - alx * flap * 0.35) < 0.8 - 0.35 * alx && ly > -0.4;
      if (body || wing) acc = std::max(acc, smooth(2, 0.4, z));
    }
  }
  return background.mix(rgb{0.02f, 0.01f, 0.03f}, f32(clamp01(acc))).scale(f32(inten));
}

rgb fxFlash3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx&) {
  if (inten <= 0) return kBlack;
  double p = std::fmod(4 * t, 1);
  double flash = 1.5 * fexp(-9 * p);
  double r = fhypot((u - 0.5) * aspect, v - 0.5);
  double ring = 0.5 * fexp(-20 * std::fabs(r - 1.2 * p));
  double k = clamp01(ring + flash);
  return c2.mix(c1, f32(k)).scale(f32(k * inten));
}

}  // namespace lw
