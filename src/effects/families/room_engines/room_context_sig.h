// The signature of a room context as the room engines compare it.
//
// Stand-in: the room engines' context carries only an outline layout in this build, so the signature is
// FNV-1a over that layout (each outline's kind, box and contour); it changes exactly when the outlines do.
// The room-engine subsystem replaces it with its full context signature.
#pragma once

#include <cstdint>
#include <span>

#include "effects/core/fx_ctx.h"

namespace lw {

std::uint64_t carbonContextSig(std::span<const fxOutline> layout);

}  // namespace lw
