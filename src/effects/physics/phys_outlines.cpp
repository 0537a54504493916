#include "effects/physics/phys_outlines.h"

#include <bit>

#include "base/fnv1a.h"
#include "project/lit_hull.h"

namespace lw {

std::uint8_t readRoleBits(const Surface& s) {
  if (!s.read) return 0;
  std::uint8_t bits = 0;
  for (const std::string& r : s.read->roles) {
    if (r == "ledge") bits |= kRoleLedge;
    if (r == "container") bits |= kRoleContainer;
    if (r == "hanging") bits |= kRoleHanging;
    if (r == "light") bits |= kRoleLight;
  }
  return bits;
}

std::vector<physOutline> physOutlinesOf(std::span<const Surface* const> surfaces, std::span<const Point> hull) {
  std::vector<physOutline> out;
  for (const Surface* s : surfaces) {
    if (!s || !s->visible() || s->cls == "wall" || s->cls == "floor" || s->cls == "ceiling") continue;
    std::vector<Point> poly = physSurfacePoly(*s);
    if (poly.size() < 3 || litFullyOutside(hull, poly)) continue;
    physOutline o;
    o.id = s->id;
    o.poly = std::move(poly);
    o.rings = s->rings;
    o.cls = s->cls;
    if (s->read) o.mat = s->read->material;
    o.roles = readRoleBits(*s);
    o.label = s->name;
    if (s->t3) o.shape3 = s->t3->shape;
    o.depth = s->depth;
    out.push_back(std::move(o));
  }
  return out;
}

std::uint64_t physPolySig(std::uint64_t h, std::span<const Point> pts) {
  for (const Point& p : pts) {
    h = (h ^ std::bit_cast<std::uint64_t>(p[0])) * kFnvPrime;
    h = (h ^ std::bit_cast<std::uint64_t>(p[1])) * kFnvPrime;
  }
  return h;
}

std::uint64_t physOutlineSig(std::span<const physOutline> outlines, double aspect) {
  std::uint64_t h = std::bit_cast<std::uint64_t>(aspect) ^ kFnvOffset;
  for (const physOutline& o : outlines) {
    Fnv1a64 s;
    s.bytes(o.id);
    s.byte(0);
    s.byte(o.roles);
    s.bytes(o.mat);
    h = (h ^ s.sum) * kFnvPrime;
    h = physPolySig(h, o.poly);
  }
  return h;
}

double physSceneAspect(const Project* p) {
  if (p && p->scene.w > 0 && p->scene.h > 0) return static_cast<double>(p->scene.w) / static_cast<double>(p->scene.h);
  return 16.0 / 9.0;
}

}  // namespace lw
