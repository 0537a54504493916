// Frame trims that dress a mapped object as what it is (picture frame, mirror border, window sash, door
// trim, television bezel), the default look for each object kind, and the occluder test.
#pragma once

#include <optional>
#include <string_view>

#include "effects/core/fx_math.h"

namespace lw {

rgb pictureFramePixel(double u, double v, double t, double aspect, double inten);
rgb mirrorBorderPixel(double u, double v, double t, double aspect, double inten);
rgb windowSashPixel(double u, double v, double t, double aspect, double inten);
rgb doorTrimPixel(double u, double v, double t, double aspect, double inten);
rgb tvBezelPixel(double u, double v, double t, double aspect, double inten);

using rgb3 = RgbD;
double frameProfile(double x);
double frameGlint(double pos, double t);
rgb3 goldRamp(double x);
rgb3 chromeRamp(double x);
rgb3 paintRamp(double x, double r, double g, double b);

struct frameLook {
  std::string_view id;
  std::string_view c1;  // "#rrggbb"
};
// The default trim for an object kind ("picture", "mirror", "window", "door", "tv"); exact match.
std::optional<frameLook> frameLookByKind(std::string_view kind);

// Whether an effect may paint a surface marked as an occluder: only the mirror border.
bool fxOccluderSafe(std::string_view id);

}  // namespace lw
