// Reordering the project's scenes.
#pragma once

#include "project/project.h"

namespace lw {

// Moves the scene at from so that it lands at to (both clamped into the list); true when the order changed.
bool moveScene(Project& p, long long from, long long to);

}  // namespace lw
