// The fire and lava colour ramps of the particle, fluid and grain simulations.
//
// Stand-in: only the two ramps the stand-alone looks need; the simulations themselves come with this
// family.
#pragma once

#include "effects/core/fx_math.h"

namespace lw {

// Black to (0.6, 0.05, 0) over 0..0.25, to (1, 0.45, 0.05) over 0.25..0.55, to (1, 0.9, 0.5) over 0.55..1.
rgb physFireRamp(double v);
// Linear between (0.05, 0.03, 0.03) at 0, (0.45, 0.05, 0) at 0.3, (0.95, 0.25, 0.02) at 0.55,
// (1, 0.6, 0.1) at 0.8 and (1, 0.95, 0.6) at 1.
rgb physLavaRamp(double v);

}  // namespace lw
