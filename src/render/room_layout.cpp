#include "render/room_layout.h"

#include <algorithm>
#include <string>

#include "effects/core/fx_layout_class.h"

namespace lw {
namespace {

bool structural(const std::string& cls) { return cls == "wall" || cls == "floor" || cls == "ceiling"; }

std::vector<fxOutline> layoutWith(const plan& self, std::span<const plan> plans, std::int64_t frameW,
                                  std::int64_t frameH, std::string (*kindOf)(const std::string& cls)) {
  std::vector<fxOutline> out;
  for (const plan& p : plans) {
    std::optional<fxOutline> r = layoutRectOf(self, p, frameW, frameH);
    if (!r) continue;
    r->Kind = kindOf(p.s->cls);
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace

std::optional<fxOutline> layoutRectOf(const plan& self, const plan& other, std::int64_t frameW,
                                      std::int64_t frameH) {
  if (&self == &other || !other.s || frameW <= 0 || frameH <= 0) return std::nullopt;
  if (self.s && other.si == self.si && other.s->id == self.s->id) return std::nullopt;
  if (!other.s->visible() || other.s->occluder || structural(other.s->cls)) return std::nullopt;
  if (other.x0 >= self.x0 + self.w || self.x0 >= other.x0 + other.w || other.y0 >= self.y0 + self.h ||
      self.y0 >= other.y0 + other.h) {
    return std::nullopt;
  }
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  bool first = true;
  for (std::int64_t x : {other.x0, other.x0 + other.w}) {
    for (std::int64_t y : {other.y0, other.y0 + other.h}) {
      PtOk q = self.quadAt(static_cast<double>(x) / static_cast<double>(frameW),
                           static_cast<double>(y) / static_cast<double>(frameH));
      if (!q.ok) return std::nullopt;
      if (first) {
        u0 = u1 = q.x;
        v0 = v1 = q.y;
        first = false;
      } else {
        u0 = std::min(u0, q.x), u1 = std::max(u1, q.x);
        v0 = std::min(v0, q.y), v1 = std::max(v1, q.y);
      }
    }
  }
  if (u1 < 0 || u0 > 1 || v1 < 0 || v0 > 1) return std::nullopt;
  u0 = std::clamp(u0, 0.0, 1.0), u1 = std::clamp(u1, 0.0, 1.0);
  v0 = std::clamp(v0, 0.0, 1.0), v1 = std::clamp(v1, 0.0, 1.0);
  if (u1 - u0 < 0.02 || v1 - v0 < 0.02) return std::nullopt;
  fxOutline o;
  o.X0 = u0, o.V0 = v0, o.X1 = u1, o.V1 = v1;
  return o;
}

std::vector<fxOutline> vesper10LayoutFor(const plan& self, std::span<const plan> plans, std::int64_t frameW,
                                         std::int64_t frameH) {
  return layoutWith(self, plans, frameW, frameH, [](const std::string& cls) {
    if (cls == "door" || cls == "window" || cls == "picture") return cls;
    return std::string("object");
  });
}

std::vector<fxOutline> modernLayoutFor(const plan& self, std::span<const plan> plans, std::int64_t frameW,
                                       std::int64_t frameH) {
  return layoutWith(self, plans, frameW, frameH, [](const std::string& cls) { return modernLayoutClass(cls); });
}

}  // namespace lw
