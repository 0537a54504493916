// Distance to the nearest surface edge and the position along the border, for border-hugging effects.
#pragma once

namespace lw {

struct fxPerim {
  double d = 0;    // distance to the nearest edge, in surface heights
  double pos = 0;  // 0..1 clockwise from the top-left corner, in proportion to edge length
};

// An aspect below 0.2 (or NaN) counts as 1. Ties go to the top, then right, then bottom edge.
fxPerim perimPos(double u, double v, double aspect);

}  // namespace lw
