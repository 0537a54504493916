#include "effects/physics/phys_fallback.h"

#include <cmath>

#include "base/checked_cast.h"
#include "effects/core/fx_families.h"
#include "effects/families/physsim/phys_ramps.h"

namespace lw {

namespace {

double hash(double a, double b) { return hash2(truncToI64(a), truncToI64(b)); }
float f32(double v) { return static_cast<float>(v); }
double finiteOr(double v, double def) { return std::isfinite(v) ? v : def; }

rgb spiders(double u, double v, double aspect) {
  rgb col{};
  for (double cx : {0.3, 0.64}) {
    const double d = std::hypot((u - cx) * aspect, v - 0.88);
    col = col.mix({0.45f, 0.36f, 0.78f}, f32(smooth(0.045, 0.02, d)));
    for (int i = 0; i < 4; ++i) {
      const double a = 0.4 * i - 0.6;
      const double tx = cx + 0.05 * std::cos(a) / aspect, ty = 0.88 - 0.05 * std::fabs(std::sin(a));
      const double mx = (cx + tx) / 2, my = (0.88 + ty) / 2;
      col = col.mix({0.6f, 0.53f, 0.88f}, f32(0.5 * smooth(0.012, 0, std::hypot((u - mx) * aspect, v - my) - 0.025)));
    }
    if (std::hypot((u - cx - 0.012) * aspect, v - 0.885) < 0.008) col = {1, 0.62f, 0.16f};
  }
  return col;
}

}  // namespace

rgb physFallbackPixel(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double inten,
                      double aspect) {
  (void)c2;
  u = finiteOr(u, 0);
  v = finiteOr(v, 0);
  if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
  const double x = u * aspect;
  const double T = std::fabs(finiteOr(t, 0));
  rgb col{};
  if (id == "phys:arcs") {
    const double a = smooth(0.02, 0, std::fabs(u - 0.5 - 0.05 * fsin(26 * v + 8 * T)));
    const double b = smooth(0.015, 0, std::fabs(u - 0.24 - 0.04 * fsin(34 * v + 3 + 11 * T)));
    col = rgb{0.5f, 0.3f, 1}.mix({0.85f, 0.92f, 1}, f32(clamp01(2 * a))).scale(f32(clamp01(a + 0.7 * b)));
  } else if (id == "phys:fire") {
    const double n = fbm(5 * x, 5 * v + 2 * T);
    col = physFireRamp(clamp01((0.6 * n + 0.6) * 2.2 * (v - 0.55)));
  } else if (id == "phys:lava") {
    if (v > 0.75 + 0.02 * fsin(9 * x + T)) {
      col = physLavaRamp(clamp01(0.9 * fbm(6 * x, 6 * v - 0.2 * T) + 0.3 - 0.3 * (v - 0.75)));
    }
  } else if (id == "phys:sand") {
    if (v > 0.7 + 0.25 * std::fabs(u - 0.5)) col = rgb{0.85f, 0.66f, 0.38f}.scale(f32(0.8 + 0.2 * hash(90 * x, 90 * v)));
  } else if (id == "phys:snow") {
    if (v > 0.85 + 0.03 * fsin(7 * x) || hash(40 * x, 40 * v - 3 * T) > 0.97) col = {0.92f, 0.95f, 1};
  } else if (id == "phys:water") {
    const double L = 1 - 0.55 * (0.5 * fsin(0.2 * T) + 0.5) + 0.015 * fsin(2 * T + 18 * x);
    if (v > L) {
      col = rgb{0.3f, 0.75f, 1}.mix({0.02f, 0.18f, 0.45f}, f32(clamp01(3 * (v - L))));
      col = col.mix({0.9f, 0.97f, 1}, f32(0.7 * smooth(0.02, 0, v - L)));
    }
    col = col.mix({0.55f, 0.85f, 1}, f32(smooth(0.035, 0, std::fabs(u - 0.5)) * smooth(L + 0.02, L - 0.1, v)));
  } else if (id == "phys:embers") {
    const rgb base = v > 0.93 ? rgb{0.4f, 0.14f, 0.04f} : rgb{};
    const double h = hash(22 * x, 22 * v + 1.8 * T);
    if (h > 0.9 && v < 0.93) {
      col = base.mix(physFireRamp((h - 0.9) * 0.5 / 0.1 + 0.5), f32(smooth(0.93, 0.97, h)));
    } else {
      col = base;
    }
  } else if (id == "phys:spiders") {
    col = spiders(u, v, aspect);
  } else if (id == "phys:blizzard") {
    if (v > 0.9) {
      col = {0.9f, 0.93f, 1};
    } else if (hash(30 * x - 90 * v, 90 * v + 6 * T) > 0.965) {
      col = {0.95f, 0.97f, 1};
    }
  } else if (id == "phys:ghostfog") {
    const double n = fbm(4 * x + 0.3 * T, 6 * v - 0.15 * T);
    col = rgb{0.72f, 0.8f, 0.92f}.mix({0.85f, 0.95f, 0.9f}, f32(n)).scale(
        f32(clamp01((0.45 * n + 0.35) * smooth(0.78, 0.35, v))));
  } else if (id == "phys:lavalake") {
    if (v > 0.35 + 0.015 * fsin(7 * x + 0.3 * T)) {
      if (v < 0.42) {
        const double e = smooth(0.02, 0.07, std::fabs(fbm(9 * x + 3.7, 9 * v) - 0.5));
        col = rgb{0.09f, 0.05f, 0.05f}.mix(physLavaRamp(0.7), f32(0.9 * (1 - e)));
      } else {
        col = physLavaRamp(clamp01(0.8 * fbm(5 * x, 5 * v - 0.1 * T) + 0.3 - 0.2 * (v - 0.35)));
      }
    }
  } else if (id == "phys:slimefill") {
    if (v > 0.55 + 0.03 * fsin(6 * x + 0.4 * T)) {
      col = rgb{0.3f, 0.85f, 0.22f}.mix({0.05f, 0.3f, 0.06f}, f32(clamp01(1.4 * (v - 0.55))));
      if (hash(40 * x, 40 * v) > 0.985) col = col.mix({0.8f, 1, 0.7f}, 0.5f);
    }
    if (std::fabs(x - 0.5) < 0.03 && v < 0.55) col = {0.4f, 0.9f, 0.28f};
  } else if (id == "phys:firespread") {
    if (v > 0.86) {
      const double d = std::fabs(u - (0.15 + 0.7 * (0.5 + 0.5 * fsin(0.6 * T))));
      col = physFireRamp((0.45 * hash(40 * x, 40 * v) + 0.55) * clamp01(1.1 - 2.5 * d));
    }
  } else {
    const double s = smooth(0.97, 1, hash(12 * x, 12 * v + 0.5 * T));
    const rgb base = c1 == rgb{} ? rgb{1, 0.85f, 0.4f} : c1;
    col = base.scale(f32(s));
    if (id == "phys:bubbles" || id == "phys:rain") col = col.mix({0.5f, 0.8f, 1}, 0.6f);
    col = col.mix({0.06f, 0.08f, 0.12f}, 0.15f);
  }
  const double k = std::isnan(inten) ? 0 : clamp01(inten);
  return col.scale(f32(k));
}

void physRegisterFallbackLook() { fxFamilyRegistry().physFallbackPixel = physFallbackPixel; }

}  // namespace lw
