// "m-bats": seven bats flapping across a moonlit sky. Their states depend on time alone, so they are
// prepared once per surface and frame; a pixel without a matching prepared frame computes the same states
// itself, and both paths give the same colour bit for bit.
#pragma once

#include <array>
#include <optional>

#include "effects/core/fx_families.h"
#include "effects/core/fx_math.h"

namespace lw {

struct modernBatState {
  double bx = 0, by = 0, s = 0, flap = 0;
};

struct modernBatsFrame {
  double t = 0;
  std::array<modernBatState, 7> bats{};
};

// None for a NaN or infinite t.
std::optional<modernBatsFrame> prepareModernBats(double t);
// Not available (black, false) when frame is null or was prepared for another t (exact comparison).
fxClaim sampleModernBats(const modernBatsFrame* frame, double u, double v, double t, rgb c1, rgb c2, double inten,
                         double aspect);
// The same picture computed for one pixel without a prepared frame.
rgb modernBatsDirect(double u, double v, double t, rgb c1, double inten, double aspect);

}  // namespace lw
