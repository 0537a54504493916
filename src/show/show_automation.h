// STAND-IN: the least of the show automation that the player needs: the playlist loop counter, the
// shuffle order and the safe-mode filter of a scene. The real show automation replaces it.
#pragma once

#include <cstdint>
#include <vector>

#include "project/project.h"
#include "render/show_slot.h"

namespace lw {

// Counts a pass of the playlist loop counter when idx is lower than the index last seen; true once Loops
// reaches limit. False when n or limit is 0 or less.
bool loopTick(loopState& s, std::int64_t idx, std::int64_t n, std::int64_t limit);

// A permutation of 0..n-1 that depends only on n and seed (Fisher-Yates over the MMIX generator).
std::vector<std::int64_t> shuffleOrder(std::int64_t n, std::int64_t seed);

// Tames fast or intense assignments in place: speed above 1.2 and intensity above 1 are cut to those
// limits.
void safeModeScene(Scene& sc);

// The table the player's show slot is filled with: these functions, the transition mixer and the fade
// envelope.
const ShowSlot* showAutomationSlot();

}  // namespace lw
