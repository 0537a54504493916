// The full white screen on the projector (least form until calibration support is part of the program):
// a full-white pattern of kind "whitescreen" at the projector's size.
#pragma once

namespace lw {

// Whether the projected pattern is the white screen (takes the presentation lock).
bool whiteScreenOn();
// Opens the projector window when needed and shows full white at the projector's monitor size (1920 x
// 1080 when the stored size is under 8 pixels either way).
void showWhiteScreen();
// Clears the pattern when it is the white screen.
void whiteScreenOff();

}  // namespace lw
