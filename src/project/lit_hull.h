// The project's lit-area hull as the renderer clips with it.
#pragma once

#include <optional>
#include <vector>

#include "project/project.h"

namespace lw {

// litarea.hull when the project has a lit area with at least 3 hull points and frac of at least 0.05.
std::optional<std::vector<Point>> litHull(const Project& p);

}  // namespace lw
