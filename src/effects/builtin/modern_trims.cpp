#include "effects/builtin/modern_trims.h"

#include <algorithm>
#include <cmath>

#include "base/math_constants.h"
#include "effects/builtin/modern_shade.h"
#include "effects/core/fx_perimeter.h"

namespace lw {
namespace {

rgb toned(double inten, double r, double g, double b) { return tone(inten * r, inten * g, inten * b); }

rgb sashColour(double x, double inten) {
  double p = clamp01((0.82 + 0.18 * smooth(0, 0.3, x)) * (0.55 + 0.45 * std::sin(kPi * x)));
  rgb3 c = paintRamp(p, 0.91, 0.89, 0.84);
  return toned(inten, c.r, c.g, c.b);
}

}  // namespace

double frameProfile(double x) {
  if (!(x >= 0 && x <= 1)) return 0;
  return (0.55 + 0.45 * smooth(0, 0.18, x)) * (0.55 + 0.45 * std::sin(kPi * x)) * (1 + 0.1 * std::sin(7 * kPi * x));
}

double frameGlint(double pos, double t) {
  double c = fract(pos - fract(0.05 * t));
  if (c > 0.5) c = 1 - c;
  return std::exp(-900 * c * c);
}

rgb3 goldRamp(double x) {
  return {0.24 + 0.62 * x + 0.14 * x * x, 0.14 + 0.44 * x + 0.3 * x * x, 0.05 + 0.16 * x + 0.3 * x * x};
}
rgb3 chromeRamp(double x) {
  return {0.1 + 0.55 * x + 0.35 * x * x, 0.13 + 0.62 * x + 0.38 * x * x, 0.18 + 0.7 * x + 0.42 * x * x};
}
rgb3 paintRamp(double x, double r, double g, double b) {
  double k = 0.35 + 0.65 * x;
  return {k * r, k * g, k * b};
}

rgb pictureFramePixel(double u, double v, double t, double aspect, double inten) {
  perimPoint pp = perimPos(u, v, aspect);
  double d = pp.dist;
  if (d <= 0.085) {
    double p = frameProfile(d / 0.085);
    double ridges = std::sin(2 * kPi * 24 * pp.pos);
    rgb3 c = goldRamp(clamp01((1 + 0.07 * ridges) * p));
    double gl = frameGlint(pp.pos, t);
    return tone(inten * (c.r + 0.9 * gl), inten * (c.g + 0.8 * gl), inten * (c.b + 0.5 * gl));
  }
  if (d <= 0.105) {
    double s = 1 - (d - 0.085) / 0.02;
    return tone(0.05 * s * inten, 0.04 * s * inten, 0.03 * s * inten);
  }
  double n = fbm3(7 * u * aspect + 3, 7 * v + 8);
  double r = std::sqrt(sq((u - 0.5) * aspect) + sq(v - 0.5));
  double m = (1 - 0.55 * clamp01(r / std::max(0.35, 0.5 * std::max(aspect, 1.0)))) * (0.16 + 0.05 * n);
  return tone(1.05 * m * inten, 0.92 * m * inten, 0.7 * m * inten);
}

rgb mirrorBorderPixel(double u, double v, double t, double aspect, double inten) {
  perimPoint pp = perimPos(u, v, aspect);
  if (!(pp.dist <= 0.055)) return {};
  double p = std::pow(std::sin(kPi * pp.dist / 0.055), 1.5);
  if (std::isnan(p)) p = 0;  // a point outside the surface
  rgb3 c = chromeRamp(clamp01(0.25 + 0.75 * p));
  double gl = frameGlint(pp.pos, 1.4 * t);
  return tone(inten * (c.r + 1.1 * gl), inten * (c.g + 1.15 * gl), inten * (c.b + 1.25 * gl));
}

rgb windowSashPixel(double u, double v, double t, double aspect, double inten) {
  (void)t;
  perimPoint pp = perimPos(u, v, aspect);
  if (pp.dist <= 0.075) return sashColour(pp.dist / 0.075, inten);
  double ax = std::fabs((u - 0.5) * aspect), ay = std::fabs(v - 0.5);
  if (ax < 0.016 || ay < 0.016) {
    double w = (ax < 0.016 && ay < 0.016) ? std::max(ax, ay) : std::min(ax, ay);
    return sashColour(0.55 + 0.45 * (1 - w / 0.016), inten);
  }
  double n = fbm3(4 * u * aspect + 11, 4 * v + 2);
  double base = 0.05 + 0.05 * (1 - v) + 0.02 * n;
  double refl = 0.16 * std::exp(-38 * (sq((u - 0.72) * aspect) + sq(v - 0.28)));
  double m = std::min(ax - 0.016, ay - 0.016);
  double shade = (1 - 0.35 * std::exp(-900 * m * m)) * base + refl;
  return tone(0.55 * shade * inten, 0.7 * shade * inten, 1.35 * shade * inten);
}

rgb doorTrimPixel(double u, double v, double t, double aspect, double inten) {
  (void)t;
  perimPoint pp = perimPos(u, v, aspect);
  double d = pp.dist;
  if (d <= 0.06) {
    double e = d / 0.06;
    double p = clamp01((0.8 + 0.2 * smooth(0, 0.25, e)) * (0.75 + 0.25 * std::sin(kPi * e)));
    rgb3 c = paintRamp(p, 0.87, 0.83, 0.76);
    return toned(inten, c.r, c.g, c.b);
  }
  if (d <= 0.072) {
    double s = 1 - (d - 0.06) / 0.012;
    return tone(0.1 * s * inten, 0.08 * s * inten, 0.06 * s * inten);
  }
  double x = u * aspect;
  double n = fbm3(26 * x, 2.2 * v);
  double plank = std::floor(3 * x);
  double w = (0.3 + 0.07 * n) * (0.94 + 0.06 * std::sin(2.4 * plank));
  double r = w, g = 0.66 * w, b = 0.42 * w;
  auto E = [](double z) { return std::exp(-1400 * z * z); };
  static constexpr double kPanels[2][4] = {{0.18, 0.1, 0.82, 0.44}, {0.18, 0.56, 0.82, 0.9}};
  for (const auto& pn : kPanels) {
    double x0 = pn[0] * aspect, y0 = pn[1], x1 = pn[2] * aspect, y1 = pn[3];
    if (x0 < x && x < x1 && y0 < v && v < y1) {
      r *= 0.62;
      g *= 0.62;
      b *= 0.62;
      double m = 0.35 * E(v - y0) + 0.12 * E(x - x0) - 0.3 * E(y1 - v) - 0.12 * E(x1 - x);
      r += 0.3 * m;
      g += 0.2 * m;
      b += 0.12 * m;
    }
  }
  return toned(inten, r, g, b);
}

rgb tvBezelPixel(double u, double v, double t, double aspect, double inten) {
  if (sq((u - 0.5) * aspect) + sq(v - 0.9775) < 0.000064) {
    double c = 0.35 + 0.25 * std::sin(kPi * t);
    return tone(0.5 * c * inten, 0.06 * c * inten, 0.05 * c * inten);
  }
  perimPoint pp = perimPos(u, v, aspect);
  if (pp.dist <= 0.045) {
    double s = std::sin(kPi * pp.dist / 0.045);
    double s2 = s * s, s4 = s2 * s2;
    double h = 0.05 + 0.1 * (s4 * s4) + 0.06 * frameGlint(pp.pos, 0.6 * t);
    return tone(inten * h, inten * h, 1.1 * h * inten);
  }
  double s = 0.008 + 0.012 * clamp01(1 - 1.4 * std::fabs(0.6 * u * aspect + 0.8 * v - 0.9));
  return tone(inten * s, 1.05 * s * inten, 1.25 * s * inten);
}

std::optional<frameLook> frameLookByKind(std::string_view kind) {
  static constexpr std::pair<std::string_view, frameLook> kLooks[] = {
      {"picture", {"m-smartframe", "#c9962e"}}, {"mirror", {"m-mirrorframe", "#b8c8dd"}},
      {"window", {"m-windowsash", "#e8e4da"}},  {"door", {"m-doortrim", "#ded8cc"}},
      {"tv", {"m-tvbezel", "#3a3a40"}}};
  for (const auto& [k, look] : kLooks) {
    if (k == kind) return look;
  }
  return std::nullopt;
}

bool fxOccluderSafe(std::string_view id) { return id == "m-mirrorframe"; }

}  // namespace lw
