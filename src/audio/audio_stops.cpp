#include "audio/audio_stops.h"

namespace lw {

StopSlot& audioReactiveStop() {
  static auto* s = new StopSlot();
  return *s;
}

}  // namespace lw
