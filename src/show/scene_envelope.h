// STAND-IN until the show automation and timeline land with their own: a scene's fade envelope and the
// ease curves it uses.
#pragma once

#include <string_view>

namespace lw {

// The named ease curve on x clamped to 0..1: "linear" x, "smoother" x³(x(6x − 15) + 10), any other name
// x²(3 − 2x).
double easeCurve(std::string_view name, double x);

// A scene's opacity at time t: 1, lowered by the eased fade-in while t < fadeIn and by the eased fade-out
// while duration − t < fadeOut (each only when positive), clamped to 0..1.
double envelope(std::string_view ease, double t, double duration, double fadeIn, double fadeOut);

}  // namespace lw
