// The installed analytic dot model as the renderer reads it. Stand-in until the dot audit subsystem lands:
// the global model is a plain inverse homography from projector pixels to camera pixels.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "base/homography.h"

namespace lw {

// True when both numbers are finite.
inline bool auditFinite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

struct zeziGlobal {
  Homography inverse = Homography::identity();  // projector pixels to camera pixels

  // Projector pixels to camera pixels; not ok when the mapping fails or is not finite.
  PtOk back(double px, double py) const {
    PtOk c = inverse.applyOK(px, py);
    if (!c.ok || !auditFinite(c.x, c.y)) return {};
    return c;
  }
};

struct dotAuditArtifact {
  std::array<std::int64_t, 2> Projector{};
  std::array<std::int64_t, 2> Camera{};
  zeziGlobal Global;
};

}  // namespace lw
