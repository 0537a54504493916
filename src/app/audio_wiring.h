// The audio area's start-up wiring: the microphone loop reaches the application's player, and the player
// reads the microphone tempo.
#pragma once

namespace lw {

class App;

void registerAudioHooks(App& a);

// The beat sensitivity picker's choice: stores and saves the setting, sets the detector's threshold factor
// and logs it.
void pickBeatSens(App& a, int item);

}  // namespace lw
