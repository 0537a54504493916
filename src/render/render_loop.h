// The show's render task.
#pragma once

#include "base/task.h"

namespace lw {

// Runs until quit fires. Stand-in until the projector output exists: there is no frame to draw, so it
// only waits for quit.
void renderLoop(Signal& quit);

}  // namespace lw
