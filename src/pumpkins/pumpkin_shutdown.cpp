#include "pumpkins/pumpkin_shutdown.h"

namespace lw {

void pumpkinStop() {}
void pumpkinSceneVoiceStopLocked(Player&) {}
void pumpkinManualHalt(std::string_view) {}

}  // namespace lw
