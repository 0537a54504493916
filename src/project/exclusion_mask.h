// The even-odd point-in-polygon test, and the mask of a camera view with the light-blocking surfaces
// (mirrors, screens, windows) taken out, used by scan quality checks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace lw {

// Even-odd crossing rule; polygons of fewer than three points contain nothing. Closed polygon.
bool pointInPolyXY(std::span<const Point> poly, double x, double y);

// Whether the surface blocks light: its occluder flag, or a word of its name (split at every character
// outside a..z after lower-casing) that names a mirror, screen or window.
bool lightBlocking(const Surface& s);

// w*h booleans in row order, true where the pixel takes part. Empty when nothing is excluded.
// The caller holds the player's lock.
std::vector<bool> exclusionMask(const Project* p, int w, int h);

}  // namespace lw
