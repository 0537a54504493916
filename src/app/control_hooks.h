// What the control commands reach of the running program: the GUI queue, the player, the calibration and
// camera state. Filled once at start-up, before the control socket starts.
#pragma once

#include <memory>

namespace lw {

class App;
struct CtlHost;

std::shared_ptr<CtlHost> makeCtlHost(App& a);

}  // namespace lw
