// The table the player's show slot is filled with, and the safe-mode filter of a scene.
// STAND-IN: safeModeScene is the least the player needs until the show brain lands with its own.
#pragma once

#include "project/project.h"
#include "render/show_slot.h"

namespace lw {

// Tames fast or intense assignments in place: speed above 1.2 and intensity above 1 are cut to those
// limits.
void safeModeScene(Scene& sc);

// The running-order helpers, the safe-mode filter, the transition blend and the fade envelope.
const ShowSlot* showAutomationSlot();

}  // namespace lw
