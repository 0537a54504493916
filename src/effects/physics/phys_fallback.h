// Stand-alone looks of simulated effects: what a "phys:" effect shows where no simulation engine runs
// (effect thumbnails, the story renderer's pixels). A pure function of position, time and colour: it reads
// no engine, registry or hub and may run on any number of threads at once.
#pragma once

#include <string_view>

#include "effects/core/fx_math.h"

namespace lw {

// u, v: surface position 0..1 (v downwards); t: effect time in seconds (only |t| counts); c1: first colour
// (the generic sparkle's; c2 is not read); inten: clamped to 0..1; aspect: picture width / height.
rgb physFallbackPixel(std::string_view id, double u, double v, double t, rgb c1, rgb c2, double inten,
                      double aspect);

// Fills the pixel router's slot (a start-up registration).
void physRegisterFallbackLook();

}  // namespace lw
