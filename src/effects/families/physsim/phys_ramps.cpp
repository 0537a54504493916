#include "effects/families/physsim/phys_ramps.h"

#include <cmath>
#include <span>

namespace lw {

namespace {

struct Stop {
  double at;
  rgb c;
};

rgb ramp(std::span<const Stop> stops, double v) {
  v = std::isnan(v) ? 0 : clamp01(v);
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (v <= stops[i].at) {
      const double f = (v - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return stops[i - 1].c.mix(stops[i].c, static_cast<float>(f));
    }
  }
  return stops.back().c;
}

}  // namespace

rgb physFireRamp(double v) {
  static constexpr Stop stops[] = {
      {0, {0, 0, 0}}, {0.25, {0.6f, 0.05f, 0}}, {0.55, {1, 0.45f, 0.05f}}, {1, {1, 0.9f, 0.5f}}};
  return ramp(stops, v);
}

rgb physLavaRamp(double v) {
  static constexpr Stop stops[] = {{0, {0.05f, 0.03f, 0.03f}},
                                   {0.3, {0.45f, 0.05f, 0}},
                                   {0.55, {0.95f, 0.25f, 0.02f}},
                                   {0.8, {1, 0.6f, 0.1f}},
                                   {1, {1, 0.95f, 0.6f}}};
  return ramp(stops, v);
}

}  // namespace lw
