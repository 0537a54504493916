// The simulated effects' start-up: the simulation types of the built-in rows, the Antigravity rows and the
// export's error slots that read the renderer's simulation export error; the garage section's wiring.
#pragma once

#include "base/error.h"

namespace lw {

Status registerPhysicsHooks();

class App;
// The scene editor's garage section: its command in the page chain and its save of the scenes.
void registerGarageSection(App& a);

}  // namespace lw
