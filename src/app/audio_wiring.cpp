#include "app/audio_wiring.h"

#include "app/app.h"
#include "audio/audio_reactive_loop.h"
#include "effects/core/audio_reactive.h"
#include "render/player.h"

namespace lw {

void registerAudioHooks(App& a) {
  MicLoopHooks h;
  h.player = [&a] { return a.pl.load(); };
  setMicLoopHooks(std::move(h));
  PlayerServices s;
  s.currentBPM = [] { return currentBPM(); };
  setPlayerServices(std::move(s));
}

}  // namespace lw
