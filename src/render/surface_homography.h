// The homography that carries a surface's photo coordinates to normalised projector coordinates, chosen
// from what the map offers: measured pairs (per surface, residual warp, local or global fit), four hand-set
// corners, or the identity. Everything that places a surface uses this one choice.
#pragma once

#include "base/homography.h"
#include "project/project.h"

namespace lw {

// Never fails: a failed fit falls through to the next choice and finally to the identity. s may be null.
Homography surfaceHM(const MapCfg& m, const Surface* s);

}  // namespace lw
