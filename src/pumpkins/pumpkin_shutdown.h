// What closing the program asks of the talking pumpkins.
#pragma once

#include <string_view>

namespace lw {

class Player;

// Stand-ins until the pumpkins exist: nothing is playing, so there is nothing to stop.
void pumpkinStop();
// The caller holds the player's mutex.
void pumpkinSceneVoiceStopLocked(Player& pl);
void pumpkinManualHalt(std::string_view reason);

}  // namespace lw
