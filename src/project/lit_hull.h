// The project's lit-area hull as the renderer clips with it.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "project/project.h"

namespace lw {

// litarea.hull when the project has a lit area with at least 3 hull points and frac of at least 0.05.
std::optional<std::vector<Point>> litHull(const Project& p);

// Whether a polygon lies wholly outside the hull: false when either has fewer than 3 points or any polygon
// point lies inside the hull; otherwise whether the mean of the polygon's points lies outside.
bool litFullyOutside(std::span<const Point> hull, std::span<const Point> poly);

}  // namespace lw
