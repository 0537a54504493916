// The effect side's process-wide objects, made once at start-up: the preparation gates of the showcase demos
// and the door library, the gate of effect thumbnail renders, the story renderer's epoch, and the pixel
// engine's baked-frame budget and its superseded-bake error.
#pragma once

#include <chrono>
#include <cstddef>

#include "base/error.h"
#include "base/startup_shared.h"

namespace lw {

OneSlotGate& showcasePreparationGate();
OneSlotGate& doorLibraryPreparationGate();
OneSlotGate& thumbnailRenderGate();

// Midnight at the start of 1 January 2026, local time.
std::chrono::system_clock::time_point storyEpoch();

// The pixel engine's baked-frame cache budget.
inline constexpr std::size_t kPixelFrameCacheBytes = 268'435'456;
extern const Error errPixelBakeSuperseded;

}  // namespace lw
