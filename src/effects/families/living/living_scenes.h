// STAND-IN: the living-room looks family's scene upsert, the one piece of that family the effect pages'
// "add as a scene" needs until the family lands.
#pragma once

#include <cstddef>

#include "project/project.h"

namespace lw {

// Puts the scene into the project: it replaces the scene with the same id, else it is appended. A duration
// of 0 or less becomes 120 seconds. Returns the scene's index. The caller holds the player's mutex.
std::size_t livingPutScene(Project& p, Scene sc);

}  // namespace lw
