#include "app/audio_wiring.h"

#include "app/app.h"
#include "audio/audio_reactive_loop.h"
#include "audio/beat_factor.h"
#include "base/log.h"
#include "base/settings.h"
#include "effects/core/audio_reactive.h"
#include "render/player.h"

namespace lw {

void registerAudioHooks(App& a) {
  MicLoopHooks h;
  h.player = [&a] { return a.pl.load(); };
  setMicLoopHooks(std::move(h));
  updatePlayerServices([](PlayerServices& s) { s.currentBPM = [] { return currentBPM(); }; });
}

void pickBeatSens(App& a, int item) {
  const std::string value(beatSensValue(item));
  a.settings().update([&](nativeSettings& s) { s.BeatSens = value; });
  setBeatFactor(beatSensFactor(value));
  logf("Beat sensitivity: %s.", beatSensLabel(item));
}

}  // namespace lw
