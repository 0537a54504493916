#include "show/scene_envelope.h"

#include <algorithm>

namespace lw {

double easeCurve(std::string_view name, double x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  if (name == "linear") return x;
  if (name == "smoother") return x * x * x * (x * (6 * x - 15) + 10);
  return x * x * (3 - 2 * x);
}

double envelope(std::string_view ease, double t, double duration, double fadeIn, double fadeOut) {
  double v = 1;
  if (fadeIn > 0 && t < fadeIn) v = std::min(v, easeCurve(ease, t / fadeIn));
  if (fadeOut > 0 && duration - t < fadeOut) v = std::min(v, easeCurve(ease, (duration - t) / fadeOut));
  return std::clamp(v, 0.0, 1.0);
}

}  // namespace lw
