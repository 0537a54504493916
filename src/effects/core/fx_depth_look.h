// Legacy effects drawn as lit objects that react to the room: they read the layout outlines (to go dark
// over doors, windows and the like), the room depth and normal, and the outlines of other surfaces.
#pragma once

#include <span>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"

namespace lw {

// Whether (u, v) lies inside an outline of one of the occluding kinds (exact, case-sensitive words).
bool fxOccluded(std::span<const fxOutline> outlines, double u, double v);

rgb fxPortal3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxPlasma3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxHeart3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxMoon3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxIcicles3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxSpot3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxBulbs3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);

}  // namespace lw
