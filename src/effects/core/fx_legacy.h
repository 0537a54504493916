// The oldest effect set: 39 short ids painted per pixel, plus the default wave for every other id.
// The painter kind is looked up once per surface (fxLegacyKindOf) so the per-pixel call compares no strings.
#pragma once

#include <cstdint>
#include <string_view>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"

namespace lw {

enum class LegacyKind : std::uint8_t {
  Wave,  // default for unknown ids
  Car,   // "car-" ids: black
  Eye, Mouth, Jack, Bats, Flash,
  Portal, Plasma, Heart, Moon, Icicles, Spot, Bulbs,
  Fog, Web, Gift, Snow, Blood, Candy, Chase, Pulse, Solid, Toxic, Aurora, Ghosts, Haunted, Lightning, Eyes,
  Fire, Embers, Stars, Glow, Edge,
};

// The painter for an id, matched exactly as passed (case-sensitive); "car-" after one optional "fx:" is Car.
LegacyKind fxLegacyKindOf(std::string_view id);

rgb fxLegacyPixelKind(LegacyKind kind, double u, double v, double t, rgb c1, rgb c2, double scale, double inten,
                      double aspect, const fxCtx& ctx);

// The painter over a run of n pixels: out[i] equals fxLegacyPixelKind at (u[i], v[i]) with the same constants.
void fxLegacySpan(LegacyKind kind, const double* u, const double* v, int n, double t, rgb c1, rgb c2, double scale,
                  double inten, double aspect, const fxCtx& ctx, rgb* out);

inline rgb fxLegacyPixel(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale,
                         double inten, double aspect, const fxCtx& ctx) {
  return fxLegacyPixelKind(fxLegacyKindOf(id), u, v, t, c1, c2, scale, inten, aspect, ctx);
}

}  // namespace lw
