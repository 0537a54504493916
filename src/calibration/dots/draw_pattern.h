// The projector half of the pattern protocol: paints the active pattern over the presentation buffer.
#pragma once

#include "calibration/scan/pattern_protocol.h"
#include "render/frame.h"

namespace lw {

// Paints p over the frame (B, G, R, x pixels) and returns whether it painted anything. In this order: a
// picture (nearest sample, no gain), a plane (nearest sample through the gain), white at the gain, nothing
// when p is off, else a black field with its dots (soft-edged discs, a brighter dot replaces a darker pixel).
bool drawPattern(const PatternValue& p, Frame& f);

}  // namespace lw
