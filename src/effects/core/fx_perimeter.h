// Helpers for effects that draw along the surface's outline, and two effects built on them: the edge
// runner (a light lapping the outline every 8 s) and the scan intro (a 12 s trace, grid sweep and fill).
// u, v run 0..1 across the surface; aspect is width / height, so distances are in units of the height.
#pragma once

#include <cmath>

namespace lw {

struct perimPoint {
  double dist = 0;  // to the nearest border, in height units
  double pos = 0;   // along the perimeter, clockwise from the top-left corner, 0 up to 1
};

perimPoint perimPos(double u, double v, double aspect);

inline double frac(double x) { return x - std::floor(x); }

// 0 when the edges are equal; a falling step when e0 > e1.
double smoothStep(double e0, double e1, double x);

double edgeRunnerLevel(double u, double v, double aspect, double t);
double scanIntroLevel(double u, double v, double aspect, double t);

}  // namespace lw
