#include "effects/physics/phys_stopped.h"

namespace lw {

constinit std::atomic<bool> physStopped{false};

}  // namespace lw
