// The audio area's start-up wiring: the microphone loop reaches the application's player, and the player
// reads the microphone tempo.
#pragma once

namespace lw {

class App;

void registerAudioHooks(App& a);

}  // namespace lw
