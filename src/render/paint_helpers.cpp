#include "render/paint_helpers.h"

#include <cmath>

#include "base/math_constants.h"
#include "media/picture_decode.h"

namespace lw {

double coverU(double x, double aspect, const RGBAPicture& pic, std::string_view fit, bool horizontal) {
  return coverUPlanned(x, aspect, pic, fit == "stretch", horizontal);
}

double coverUPlanned(double x, double aspect, const RGBAPicture& pic, bool stretch, bool horizontal) {
  if (stretch) return x;
  const double r = static_cast<double>(pic.w) / static_cast<double>(pic.h);
  if (aspect > r) return horizontal ? x : (r / aspect) * (x - 0.5) + 0.5;
  return horizontal ? (x - 0.5) * (aspect / r) + 0.5 : x;
}

AngleTerms angleTerms(double degrees) {
  if (degrees == 0 || !std::isfinite(degrees)) return {0, 1};
  const double rad = (kPi * degrees) / 180;
  return {std::sin(rad), std::cos(rad)};
}

UV rotateUV(double u, double v, double aspect, double s, double c) {
  const double x = (u - 0.5) * aspect;
  const double y = v - 0.5;
  return {(c * x - s * y) / aspect + 0.5, s * x + c * y + 0.5};
}

}  // namespace lw
