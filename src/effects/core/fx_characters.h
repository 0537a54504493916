// Legacy effects that draw one character or event centred on the surface: an eye that follows the first
// person the cameras see, a mouth, a carved pumpkin face, bats and a strobe flash.
#pragma once

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_math.h"

namespace lw {

rgb fxEye3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxMouth3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb jackFace(double u, double v, double t, rgb c1, rgb c2, double aspect);
rgb fxBats3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);
rgb fxFlash3D(double u, double v, double t, rgb c1, rgb c2, double aspect, double inten, const fxCtx& ctx);

}  // namespace lw
