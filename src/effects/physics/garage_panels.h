// Panel shading for a sectional garage door: a picture projected on the door gets the panels' seams and a
// bevel lit from the top left, with a manual number of panel rows and columns stored in the surface's
// assignment. Pure functions; the shading runs on the row workers.
#pragma once

#include <optional>

#include "effects/core/fx_math.h"
#include "project/project.h"

namespace lw {

struct GarageCounts {
  int rows = 4, columns = 4;
};

// Absent panels count as 4 x 4; a count of 0 or less as 1, above 12 as 12.
GarageCounts lw30GarageCounts(const std::optional<GaragePanels>& panels);

// The brightness factor of the panel pattern at (u, v) in the surface's quad (0..1, clamped); seams fall to
// 18 % of the bevel term. NaN for a position that is not finite.
double lw30GarageFactor(const GarageCounts& n, double u, double v);

// The colour under the panel pattern: unchanged without panels, black at a position that is not finite.
rgb lw30GarageShade(const std::optional<GaragePanels>& panels, rgb c, double u, double v);

}  // namespace lw
