#include "render/projector_auto_open.h"

namespace lw {

void autoOpenProjector() {}

}  // namespace lw
