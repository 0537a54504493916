#include "effects/core/fx_depth_look.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/checked_cast.h"
#include "base/math_constants.h"

namespace lw {
namespace {

constexpr rgb kBlack{0, 0, 0};
constexpr rgb kWhite{1, 1, 1};

float clampf(float x) { return x < 0 ? 0.0f : (x > 1 ? 1.0f : x); }
float f32(double x) { return static_cast<float>(x); }

bool occludingKind(std::string_view k) {
  static constexpr std::string_view kinds[] = {"door",   "lamp",   "seat",    "object", "screen",
                                               "vessel", "window", "picture", "storage"};
  for (std::string_view w : kinds) {
    if (k == w) return true;
  }
  return false;
}

}  // namespace

bool fxOccluded(std::span<const fxOutline> outlines, double u, double v) {
  for (const fxOutline& o : outlines) {
    if (!occludingKind(o.Kind)) continue;
    if (roomOutlineContains321(o, u, v)) return true;
  }
  return false;
}

rgb fxPortal3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  if (fxOccluded(ctx.Layout, u, v)) return kBlack;
  fxDepthSample s = ctx.SampleDepth(u, v);
  if (s.known) ctx.WarpUV(u, v, 0.25, u, v);
  double x = (u - 0.5) * aspect, y = v - 0.5;
  double r = fhypot(x, y), a = std::atan2(y, x);
  const double R = 0.16;
  if (r < 0.65 * R) return kBlack;
  double swirl = a - 2.2 * t / (0.12 + r);
  double side = 1 + 0.5 * fcos(a - 0.4);
  double ring = 1.5 * fexp(-30 * std::fabs(r - 1.35 * R));
  double armBase = 0.5 + 0.5 * fsin(4 * swirl + 3 / (r + 0.08));
  double arms = armBase * armBase * armBase;
  double core = fexp(-3.5 * r);
  double body = clamp01((0.6 * arms + 0.8 * ring + 0.3 * core) * side);
  double wave = 0.5 + 0.5 * fsin(1.5 / (r + 0.08) - 3.5 * t);
  float g = ctx.PeerInteraction(u, v).glow;
  rgb col = c2.mix(c1, f32(clamp01(0.8 * arms + 0.6 * ring)));
  float hot = f32(0.7 * fexp(-45 * std::fabs(r - 1.35 * R)));
  col.r = clampf(col.r + hot);
  col.g = clampf(col.g + hot);
  col.b = clampf(col.b + 1.2f * hot);
  if (s.known) col = col.scale(f32(0.85 + 0.3 * (0.6 * s.nx + 0.4 * s.ny + 0.2 * s.d)));
  float b = f32(0.15 * wave + body) + g;
  if (r < R) b = b * f32(smooth(0.65 * R, R, r));
  return col.scale(f32(inten * b));
}

rgb fxPlasma3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  if (fxOccluded(ctx.Layout, u, v)) return kBlack;
  fxDepthSample s = ctx.SampleDepth(u, v);
  if (s.known) ctx.WarpUV(u, v, 0.25, u, v);
  double x = (u - 0.5) * aspect, y = v - 0.5;
  double p1 = fsin(fcos(4 * y + 1.6 * t) + 5 * x + 2.3 * t);
  double p2 = fcos(fsin(5 * x - 2.3 * t) + 6 * y + 0.9 * t);
  double p3 = fsin(4.5 * (x + y) + 1.5 * p1 - 1.6 * t);
  double P = (p1 + p2 + p3) / 3;
  double filament = fexp(-std::fabs(P) / 0.09);
  double grain = std::pow(smooth(0.65, 0.85, fbm(8 * x + t, 8 * y - t)), 3);
  double brightness = 0.8 * filament + 0.6 * grain + 0.25 * (0.5 + 0.5 * P);
  rgb col = c2.mix(c1, f32(clamp01(0.5 + 0.5 * P)));
  col = col.mix(kWhite, f32(0.85 * std::pow(clamp01(filament), 3)));
  if (s.known) col = col.scale(f32(0.85 + 0.3 * (s.nx * s.nx + s.ny * s.ny + 0.5 * s.d)));
  return col.scale(f32(clamp01(brightness) * inten));
}

rgb fxHeart3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  if (fxOccluded(ctx.Layout, u, v)) return kBlack;
  double ph = std::fmod(1.25 * t, 1);
  double beat = 0;
  if (ph < 0.15) {
    beat = 0.4 * fsin(kPi * ph / 0.15);
  } else if (ph >= 0.2 && ph < 0.45) {
    double sn = fsin(4 * kPi * (ph - 0.2));
    beat = 0.85 * (sn * sn);
  }
  double sz = 1 + 0.18 * beat;
  double x = 2.2 * (u - 0.5) * aspect / sz;
  double y = -2.2 * (v - 0.48) / sz - 0.35 * std::sqrt(std::fabs(x));
  double q = x * x + y * y;
  if (q > 1.4) {
    double halo = fexp(-6 * (std::sqrt(q) - 1)) * (0.3 + 0.55 * beat);
    return c2.scale(f32(halo * inten));
  }
  double z = std::sqrt(std::max(0.0, 1 - q / 1.4));
  double texture = 0.4 * smooth(0.55, 0.62, fbm(6 * x, 6 * y));
  double lambert = std::max(0.0, 0.577 * x / 1.2 + 0.577 * y / 1.2 + 0.577 * z);
  double spec = 0.65 * std::pow(std::max(0.0, 2 * z * lambert - 0.577), 16);
  rgb col = c1.mix(c2, f32(clamp01(0.55 * lambert + 0.35 + texture))).scale(f32(0.75 * lambert + 0.45 + texture));
  col = col.mix(rgb{1, 0.85f, 0.85f}.scale(f32(spec)), f32(spec));
  return col.scale(f32(inten));
}

rgb fxMoon3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  double x = (u - 0.5) * aspect, y = v - 0.5;
  double q = x * x + y * y;
  const double R = 0.32;
  if (q > 0.1024) {
    double r = std::sqrt(q);
    double halo = clamp01(0.75 * fexp(-18 * (r - R)) + 0.25 * fexp(-4 * (r - R)));
    return c2.mix(c1, f32(halo)).scale(f32(halo * inten));
  }
  double X = x / R, Y = y / R;
  double Z = std::sqrt(std::max(0.0, 1 - X * X - Y * Y));
  double lon = std::atan2(X, Z) + 0.02 * t;
  // On the rim Y can round a hair past 1; asin would turn that into NaN.
  double lat = std::asin(std::clamp(Y, -1.0, 1.0));
  double craters = smooth(0.35, 0.65, fbm(4 * lon, 4 * lat));
  double maria = smooth(0.42, 0.58, fbm(1.5 * lon + 3, 1.5 * lat + 2));
  double lambert = std::max(0.0, 0.707 * X + 0.2 * Y + 0.678 * Z);
  double b = (0.75 - 0.35 * maria + 0.25 * craters) * (0.85 * lambert + 0.15) * smooth(0, 0.15, lambert) *
             (0.6 + 0.4 * std::pow(Z, 0.4));
  fxDepthSample s = ctx.SampleDepth(u, v);
  if (s.known) b = b * (0.85 + 0.15 * (0.707 * s.nx + 0.2 * s.ny));
  return c2.mix(c1, f32(clamp01(b))).scale(f32(inten));
}

rgb fxIcicles3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  double X = u * aspect / 0.05;
  double k = std::floor(X);
  double fx = X - k;
  std::int64_t ki = truncToI64(k);
  double h1 = hash2(ki, 31), h2 = hash2(ki, 77);
  double L = 0.35 + 0.55 * h1;
  double w = 0.35 + 0.25 * h2;
  double p = std::fmod((0.4 + 0.5 * h1) * t + 5 * h1, 1.2);
  double ice = 0, edge = 0, drop = 0;
  if (v < L) {
    double half = 0.5 * w * std::pow(1 - v / L, 0.65);
    if (std::fabs(fx - 0.5) < half) {
      double c = (fx - 0.5) / half;
      double shade = std::sqrt(std::max(0.0, 1 - c * c));
      double n = vnoise(3 * k + 2 * c, 25 * v);
      edge = 1.2 * std::pow(1 - shade, 2.5);
      ice = 0.65 + 0.35 * shade + 0.2 * n;
    }
  }
  if (p > 0.8 && p < 1.15) {
    double e = fhypot((fx - 0.5) * 0.05 * aspect, 0.8 * (v - (L + 0.25 * p)));
    if (e < 0.012) drop = 1 - e / 0.012;
  }
  fxDepthSample s = ctx.SampleDepth(u, v);
  double light = s.known ? (s.d + 0.3 * s.nx) * 0.15 : 0;
  rgb iceCol = c2.mix(rgb{0.92f, 0.98f, 1}, f32(clamp01(0.7 * ice + 0.8 * edge)));
  if (drop > 0) iceCol = iceCol.mix(kWhite, f32(drop));
  rgb background = c1.scale(f32(0.08 * (1 - v)));
  return background.mix(iceCol, f32(clamp01(ice + drop + light))).scale(f32(inten));
}

rgb fxSpot3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  double cx = 0.5 + 0.28 * fsin(1.2 * t), cy = 0.5 + 0.18 * fcos(0.9 * t);
  double spot = smooth(0.28, 0.056, fhypot((u - cx) * aspect, v - cy));
  double n = fbm(15 * (u + 0.05 * t), 15 * (v - 0.08 * t));
  double b = 0.75 * spot + 0.25 * n * spot;
  fxDepthSample s = ctx.SampleDepth(u, v);
  if (s.known) b = b * (0.75 + 0.5 * s.d);
  double k = clamp01(b);
  return c2.mix(c1, f32(k)).scale(f32(k * inten));
}

rgb fxBulbs3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx) {
  if (inten <= 0) return kBlack;
  double m = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
  if (m > 0.117) return kBlack;
  double s;
  if (v < 0.065) {
    s = u * aspect;
  } else if (u > 0.935) {
    s = aspect + v;
  } else if (v > 0.935) {
    s = aspect + 1 + (1 - u) * aspect;
  } else {
    s = 2 * aspect + 1 + (1 - v);
  }
  double k = std::floor(s / 0.12);
  double f = s / 0.12 - k - 0.5;
  double e = fhypot(0.12 * f, m - 0.039);
  if (e < 0.028) {
    double de = e / 0.028;
    double dome = std::sqrt(std::max(0.0, 1 - de * de));
    double hot = 1.5 * fexp(-85 * e);
    if (fsin(0.85 * k - 4 * t) > -0.2) {
      rgb col = c1.scale(f32(0.6 * dome + hot));
      col.r = f32(clamp01(col.r + 0.4 * hot));
      col.g = f32(clamp01(col.g + 0.25 * hot));
      return col.scale(f32(inten));
    }
    return rgb{0.08f, 0.08f, 0.09f}.scale(f32(inten));
  }
  double glow = 0.4 * fexp(-16 * (e - 0.028));
  fxDepthSample ds = ctx.SampleDepth(u, v);
  if (ds.known) glow = glow * (0.8 + 0.2 * (ds.nx + ds.ny));
  return c1.scale(f32(glow * inten));
}

}  // namespace lw
