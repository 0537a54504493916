// The last group of modern effects ("m2-" ids): atmospheric and material looks, and the three optics
// helpers they share.
#pragma once

#include <string_view>

#include "effects/builtin/modern_chain.h"
#include "effects/core/fx_math.h"

namespace lw {

// Schlick's Fresnel reflectance f0 + (1 - f0)(1 - cosine)^5; the cosine is not clamped.
double schlickFresnel(double cosine, double f0);
// Henyey-Greenstein phase; 1 when its denominator falls below 1e-9.
double miePhase(double cosine, double g);
// Beer-Lambert transmittance exp(-a b); exactly 0 once the optical depth a b passes 16.
double beer(double a, double b);

// m2-deepspace's sky at surface coordinates X, Y and time t from its two nebula fields: the nebula tinted
// by c2 (when set) and the stars (tinted by c1 when set).
RgbD deepSpaceSky(double X, double Y, double t, double na, double nb, rgb c1, rgb c2);

// The last link on an id: its own effects with the prepared cells (may be null); any other id is
// (black, false).
fxClaim fxModern8(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double scale, double inten,
                  double aspect, fxClock now, const modernCellFrame* cells);

}  // namespace lw
