#include "effects/physics/phys_preview_stop.h"

namespace lw {

constinit std::atomic<bool> physPreviewStopped{false};

}  // namespace lw
