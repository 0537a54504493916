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

  // Looks up projector pixel (trunc(x·ProjW), trunc(y·ProjH)) for a normalised frame position.
  PtOk sample(double x, double y) const;
};

}  // namespace lw
