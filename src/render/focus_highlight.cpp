#include "render/focus_highlight.h"

#include <algorithm>

#include "render/frame.h"
#include "render/renderer.h"

namespace lw {

bool renderFocusWhite(Renderer& r, Frame& f, const std::string& id) {
  const PlanList plans = r.plansFor(f.W, f.H);
  std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{0});
  const plan* hit = nullptr;
  for (const plan& p : *plans) {
    if (p.s && p.s->id == id) {
      hit = &p;
      break;
    }
  }
  if (hit == nullptr) return false;
  for (std::int64_t j = 0; j < hit->h; ++j) {
    const std::int64_t y = hit->y0 + j;
    if (y < 0 || y >= f.H) continue;
    for (std::int64_t k = 0; k < hit->w; ++k) {
      const std::int64_t x = hit->x0 + k;
      const std::uint8_t d = hit->mask[static_cast<std::size_t>(j * hit->w + k)];
      if (d == 0 || x < 0 || x >= f.W) continue;
      std::fill_n(f.Pix.begin() + 4 * (y * f.W + x), 4, d);
    }
  }
  return true;
}

}  // namespace lw
