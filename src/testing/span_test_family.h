// A small effect family written only against the family descriptor, for tests: it touches nothing in the
// effect core or the renderer. It paints two ids: "test-bands" (vertical bands moving with time) and
// "test-rings" (rings around the centre), blending the surface's two colours through a palette that a shared
// cache builds once per colour pair and hands to every painter that asks.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "effects/core/fx_families.h"

namespace lw::testing {

struct SpanTestPalette {
  rgb colours[16];
};

FamilyInfo spanTestFamily();
// Registers the family once per list (a second call is a no-op that succeeds).
Status registerSpanTestFamily(fxFamilies& families);

// The colour the family gives one pixel, for checking frames: the same arithmetic as its span painter.
rgb spanTestPixel(std::uint32_t code, double u, double v, double t, rgb c1, rgb c2);
// How many palettes the shared cache has built so far.
int spanTestPalettesBuilt();

}  // namespace lw::testing
