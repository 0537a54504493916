// The stop request of the audio-reactive microphone loop, made once at start-up.
#pragma once

#include "base/startup_shared.h"

namespace lw {

StopSlot& audioReactiveStop();

}  // namespace lw
