// The sixth group of modern effects: two slow, calm looks. Magic ink creeps in from the edges and fades on
// a 14 s cycle; textured depth is a wall of carved blocks under a circling light, joined by the room's own
// relief where the room is known.
#include <algorithm>
#include <cmath>

#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

struct G6 {
  const modernCall& a;
  const fxCtx& c;
  double am, x, y;
};

rgb ink(const G6& g) {
  const modernCall& a = g.a;
  double e = std::min(std::min(a.u, 1 - a.u) * a.aspect, std::min(a.v, 1 - a.v));
  double w = (fbm(g.x * 4 + 7, 4 * g.y - 3) - 0.5) * 0.22;
  double c = fract(a.t / 14);
  double W = std::min(a.aspect, 1.0) * 0.5 + 0.12;
  double push = g.am > 1.3 ? (g.am - 1) * 0.05 : 0;
  double reach = W, fade = 1;
  bool growing = false;
  if (c < 0.6) {
    reach = c / 0.6 * W + push;
    growing = true;
  } else if (c < 0.85) {
    reach = W + push;
  } else {
    // Also the way out for a cycle that is not a number: fade is then NaN and the tone curve gives black.
    fade = 1 - (c - 0.85) / 0.15;
  }
  double f = reach + w;
  if (f <= e) return tone(0.004, 0.004, 0.008);
  double n = fbm(g.x * 9, 0.12 * a.t + g.y * 9);
  rgb col = a.c2.mix(a.c1, 0.35f).scale(static_cast<float>(0.75 + 0.45 * n));
  if (growing) {
    double glow = fexp(-sq((e - f) / 0.035)) * (0.8 + 0.2 * fsin(9 * a.t + 30 * a.v));
    col = col.add(a.c1.scale(static_cast<float>(glow)));
  }
  double k = a.inten * fade;
  return tone(col.r * k, col.g * k, col.b * k);
}

rgb depth(const G6& g) {
  const modernCall& a = g.a;
  double r = g.y * 3;
  std::int64_t row = floorToI64(r);
  double s = hash2(row, 7) + g.x * 3 * 1.6;
  std::int64_t col = floorToI64(s);
  double fu = fract(s), fv = fract(r);
  double cu = fu - 0.5, cv = fv - 0.5;
  double dome = clamp01(1 - (cu * cu + cv * cv) * 5);
  double edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
  double bevel = smooth(0, 0.1, edge);
  double lc = fcos(0.25 * a.t), ls = fsin(0.25 * a.t);
  double pulse = 0.8 + 0.2 * fsin(0.13 * a.t);
  double s1 = clamp01(pulse * bevel * dome * (-cu * lc - cv * ls) * 4.4 + 0.55);
  fxDepthSample room = fxSampleRoomDepthAndNormal(clamp01(a.u), clamp01(a.v), g.c);
  if (room.known) {
    double L = clamp01(room.nx * lc * 0.65 - room.ny * ls * 0.65 + room.nz * 0.65) * (0.85 + (1 - room.d) * 0.15);
    s1 = 0.65 * s1 + 0.35 * L;
  }
  double lum = (0.12 + 0.88 * s1) * (1 + (g.am - 1) * 0.15);
  double bv = 0.85 + 0.3 * hash2(col, row);
  double grain = 0.9 + 0.2 * fbm(g.x * 6, 6 * g.y);
  double k = lum * bv * grain * bevel * a.inten;
  return tonec(a.c2.mix(a.c1, 0.55f), k);
}

}  // namespace

fxClaim modernLink6(modernFx fx, const modernCall& a, const fxCtx* ctx) {
  static const fxCtx kZero;
  const fxCtx& c = ctx ? *ctx : kZero;
  using F = rgb (*)(const G6&);
  F paint = nullptr;
  switch (fx) {
    case modernFx::Ink: paint = ink; break;
    case modernFx::Depth: paint = depth; break;
    default: return modernLink7(fx, a, &c);
  }
  G6 g{a, c, fxEffectiveAudioMul(c), a.u * a.aspect * a.scale, a.v * a.scale};
  return {paint(g), true};
}

fxClaim fxModern6(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, fxClock now, const fxCtx* ctx) {
  return modernLink6(modernFxOf(id), {id, u, v, t, c1, c2, scale, inten, aspect, now}, ctx);
}

}  // namespace lw
