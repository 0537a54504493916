// The per-projector-pixel wrap table of a 3D-wrapped surface, as the renderer's lookups read it. Stand-in
// until the 3D build subsystem lands: the table record and its lookup only; nothing loads one yet.
#pragma once

#include <cstdint>
#include <vector>

#include "base/point.h"

namespace lw {

struct T3LUT {
  std::int64_t ProjW = 0, ProjH = 0;              // projector size the table is for
  std::int64_t X0 = 0, Y0 = 0, W = 0, H = 0;      // the table's box in projector pixels
  std::vector<float> U, V;                        // surface coordinates per box pixel, NaN where uncovered
  double Aspect = 0;

  // Surface normals over the surface's own u, v (NW x NH cells, three values each, row-major), the reverse
  // index's answer for normalAtUV; empty until the 3D build fills it.
  std::int64_t NW = 0, NH = 0;
  std::vector<float> UVNormal;

  // Looks up projector pixel (trunc(x·ProjW), trunc(y·ProjH)) for a normalised frame position.
  PtOk sample(double x, double y) const;
  // The surface normal at surface coordinate (u, v) (nearest cell, not normalised), and whether there is
  // one: u, v finite in 0..1, a grid of the stated size and finite values there.
  bool normalAtUV(double u, double v, double (&n)[3]) const;
};

}  // namespace lw
