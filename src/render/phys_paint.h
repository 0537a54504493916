// The passes a simulated effect and a garage door add to a surface's rows: the panel factor and the
// simulation overlay over a media colour, per pixel and over a run of the media kernel.
#pragma once

#include <cstdint>

#include "effects/core/fx_math.h"

namespace lw {

struct SurfacePaint;

// The garage panel factor at frame position (xn, yn) (the colour unchanged where the quad lookup fails).
rgb garagePixel(const SurfacePaint& sp, rgb col, double xn, double yn);
// The simulation overlay added to a colour already scaled by its coverage.
rgb overlayPixel(const SurfacePaint& sp, rgb col, double xn, double yn);
// Whether the surface needs either pass.
bool mediaPassesOn(const SurfacePaint& sp);
// Both passes over a run of n media pixels of frame row Y starting at frame column x0; bgr holds b, g, r
// and scratch per pixel, m the mask bytes (0: not painted).
void mediaRunPasses(const SurfacePaint& sp, std::int64_t Y, std::int64_t x0, int n, const std::uint8_t* m, float* bgr);

}  // namespace lw
