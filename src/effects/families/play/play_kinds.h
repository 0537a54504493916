// The interactive-play family's simulation kinds, which the registry places right after its built-in rows.
//
// Stand-in: the rows are complete, but their constructors reach the play simulation types ("playRigidFx",
// "physGhosts", "playGame") through the registry's type table, which the play family fills once it exists.
#pragma once

#include <vector>

#include "effects/physics/phys_kinds.h"

namespace lw {

std::vector<physKind> playKinds(const physRegistry& reg);

}  // namespace lw
