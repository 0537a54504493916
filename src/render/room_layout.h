// The other surfaces a surface's effect sees on its wall: each other plan's pixel box mapped into this
// surface's own coordinates. Made once per surface and frame while its effect context is prepared.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "effects/core/fx_ctx.h"
#include "render/plan.h"

namespace lw {

// Another plan's box in self's u, v, clamped to 0..1: none when other is self, has no surface, is hidden or
// an occluder, is a wall, floor or ceiling, does not overlap self's pixel box (touching is not
// overlapping), has a corner self's quad cannot map, lies wholly beside the surface, or is narrower or lower
// than 0.02 after clamping. Kind is left empty and Contour stays empty.
std::optional<fxOutline> layoutRectOf(const plan& self, const plan& other, std::int64_t frameW, std::int64_t frameH);

// Doors, windows, pictures and other objects overlapping self, in plan order: Kind "door", "window",
// "picture" for those classes and "object" otherwise.
std::vector<fxOutline> vesper10LayoutFor(const plan& self, std::span<const plan> plans, std::int64_t frameW,
                                         std::int64_t frameH);

// The same rectangles, each tagged with the modern layout class of its surface's class label.
std::vector<fxOutline> modernLayoutFor(const plan& self, std::span<const plan> plans, std::int64_t frameW,
                                       std::int64_t frameH);

}  // namespace lw
