// The handful of layout classes room-aware effects place themselves around, folded from a surface's class
// label, and the per-surface list of the other objects tagged with them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/core/fx_ctx.h"

namespace lw {

// "screen", "vessel", "seat", "lamp", "storage", "door", "window", "picture" or "object"; the whole label,
// trimmed and lower-cased, is matched.
std::string modernLayoutClass(std::string_view label);

// One other surface of the frame as the surface being painted sees it: its rectangle in that surface's u, v
// (none when it is left out: itself, hidden, an occluder, structural, not overlapping, unmappable or too
// thin) and its class label.
struct fxLayoutCandidate {
  std::optional<fxOutline> rect;
  std::string_view surfaceClass;
};

// The rectangles that are present, in order, each with Kind set to its layout class.
std::vector<fxOutline> modernLayoutFor(std::span<const fxLayoutCandidate> others);

}  // namespace lw
