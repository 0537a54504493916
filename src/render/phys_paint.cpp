#include "render/phys_paint.h"

#include "effects/physics/garage_panels.h"
#include "render/frame.h"
#include "render/phys_hub.h"
#include "render/plan.h"
#include "render/row_painter.h"

namespace lw {

rgb garagePixel(const SurfacePaint& sp, rgb col, double xn, double yn) {
  const PtOk q = sp.pl->quadAt(xn, yn);
  return q.ok ? lw30GarageShade(sp.assign->garage_panels, col, q.x, q.y) : col;
}

rgb overlayPixel(const SurfacePaint& sp, rgb col, double xn, double yn) {
  const PtOk o = sp.pl->overlayPoint(xn, yn);
  if (!o.ok) return col;
  const physSample p = sp.phys->sample(o.x, o.y);
  if (!(p.a > 0)) return col;
  const float L = 0.299f * col.r + 0.587f * col.g + 0.114f * col.b;
  const float f = 0.5f * (1 - 0.6f * L);
  return {col.r + p.c.r * p.a * f, col.g + p.c.g * p.a * f, col.b + p.c.b * p.a * f};
}

bool mediaPassesOn(const SurfacePaint& sp) { return sp.garage || (sp.phys && sp.phys->overlay); }

void mediaRunPasses(const SurfacePaint& sp, std::int64_t Y, std::int64_t x0, int n, const std::uint8_t* m, float* bgr) {
  const bool overlay = sp.phys && sp.phys->overlay;
  const double W = static_cast<double>(sp.frame->W), H = static_cast<double>(sp.frame->H);
  const double yn = (static_cast<double>(Y) + 0.5) / H;
  for (int i = 0; i < n; ++i) {
    if (!m[i]) continue;
    const double xn = (static_cast<double>(x0 + i) + 0.5) / W;
    float* c = bgr + 4 * i;
    rgb col{c[2], c[1], c[0]};
    if (sp.garage) col = garagePixel(sp, col, xn, yn);
    if (overlay) col = overlayPixel(sp, col, xn, yn);
    c[0] = col.b, c[1] = col.g, c[2] = col.r;
  }
}

}  // namespace lw
