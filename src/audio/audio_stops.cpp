#include "audio/audio_stops.h"

namespace lw {

SessionStopSlot& audioReactiveStop() {
  static auto* s = new SessionStopSlot();
  return *s;
}

}  // namespace lw
