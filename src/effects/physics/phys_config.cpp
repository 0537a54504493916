#include "effects/physics/phys_config.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"

namespace lw {

namespace {

double finiteOr(double v, double def) { return std::isfinite(v) ? v : def; }

}  // namespace

physCfg physResolve(const physKind& kind, const Phys* params, rgb c1, rgb c2, double size) {
  physCfg c;
  c.fill = std::clamp(finiteOr(kind.fill, 0), 0.0, 0.95);
  c.boxes = kind.boxes;
  c.size = size;
  c.c1 = c1;
  c.c2 = c2;
  if (params) {
    const Phys& p = *params;
    c.cpuMaterial = p.cpu_material;
    c.character = p.character;
    c.pixelOptions = p.pixel_options;
    c.pixelObstacles = std::vector<std::string>(p.pixel_obstacles.begin(), p.pixel_obstacles.end());
    // An infinite amount, gravity or fill is still "more than the cap"; NaN counts as absent.
    if (p.amount > 0) c.amount = std::min(p.amount, 4.0);
    if (p.gravity > 0) c.gravity = std::min(p.gravity, 4.0);
    c.wind = std::isnan(p.wind) ? 0 : std::clamp(p.wind, -1.0, 1.0);
    if (p.fill > 0) c.fill = std::min(p.fill, 0.95);
    if (kind.boxes) c.boxes = !p.noboxes;
    c.loop = !p.noloop;
    c.tint = p.tint;
    if (p.seed != 0) c.seed = static_cast<std::uint64_t>(p.seed);
    if (p.species > 0) c.species = p.species;
    c.anchorX = finiteOr(p.anchor_x, 0);
    c.anchorY = finiteOr(p.anchor_y, 0);
    c.hi = p.quality == "high" && physIsFluid(kind.id);
    if (!p.vx.empty()) c.vx = std::vector<double>(p.vx.begin(), p.vx.end());
  }
  if (!(c.size > 0)) c.size = 1;  // zero, negative or NaN
  c.size = std::clamp(c.size, 0.4, 3.0);
  return c;
}

std::string physCfgText(const physCfg& c) {
  std::string s = format("mat=%t opts=%q obst=[", c.cpuMaterial, c.pixelOptions);
  for (const std::string& o : c.pixelObstacles) s += format("%q,", o);
  s += format("] amount=%v gravity=%v wind=%v fill=%v loop=%t boxes=%t tint=%t size=%v", c.amount, c.gravity,
              c.wind, c.fill, c.loop, c.boxes, c.tint, c.size);
  s += format(" c1=%v,%v,%v c2=%v,%v,%v seed=%d species=%d char=%q anchor=%v,%v hi=%t vx=[", c.c1.r, c.c1.g,
              c.c1.b, c.c2.r, c.c2.g, c.c2.b, c.seed, c.species, c.character, c.anchorX, c.anchorY, c.hi);
  for (double v : c.vx) s += format("%v,", v);
  s += "]";
  return s;
}

}  // namespace lw
