// The simulated effects' start-up: the simulation types of the built-in rows, the Antigravity rows and the
// export's error slots that read the renderer's simulation export error.
#pragma once

#include "base/error.h"

namespace lw {

Status registerPhysicsHooks();

}  // namespace lw
