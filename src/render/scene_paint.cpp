#include "render/scene_paint.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "effects/core/fx_ctx.h"
#include "effects/core/fx_families.h"
#include "effects/core/fx_math.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/pixel_router.h"
#include "render/frame.h"
#include "render/renderer.h"

namespace lw {

namespace {

std::mutex& painterMu() {
  static std::mutex m;
  return m;
}
ScenePainter& painter() {
  static ScenePainter p;
  return p;
}

std::uint8_t byteOf(float v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

void setScenePainter(ScenePainter p) {
  std::lock_guard lk(painterMu());
  painter() = std::move(p);
}

void Renderer::RenderScene(const Scene& sc, Frame& f, std::chrono::system_clock::time_point clockAt, double t,
                           double inten) {
  ScenePainter p;
  {
    std::lock_guard lk(painterMu());
    p = painter();
  }
  if (p) {
    p(*this, sc, f, clockAt, t, inten);
  } else {
    paintSceneByRouter(*this, sc, f, clockAt, t, inten);
  }
}

void paintSceneByRouter(Renderer& r, const Scene& sc, Frame& f, std::chrono::system_clock::time_point clockAt,
                        double t, double inten) {
  std::fill(f.Pix.begin(), f.Pix.end(), std::uint8_t{0});
  if (f.Pix.size() != static_cast<std::size_t>(4 * f.W * f.H)) return;
  // The assignments shown: a physics preview everywhere, else a scene preview, else the scene's own.
  Assign phys;
  std::map<std::string, Assign> preview;
  {
    std::lock_guard lk(r.spatialOutputMu);
    phys = r.physPreview;
    preview = r.scenePreview.assigns;
  }
  const std::map<std::string, Assign>* own = sc.assign ? &*sc.assign : nullptr;
  const PlanList plans = r.plansFor(f.W, f.H);
  const fxCtx ctx{};
  const fxFamilies& fam = fxFamilyRegistry();
  const bool alias = fxModernAliasOn();
  for (const plan& pl : *plans) {
    if (!pl.s || pl.s->occluder) continue;
    const Assign* a = nullptr;
    if (!phys.id.empty()) {
      a = &phys;
    } else if (auto it = preview.find(pl.s->id); it != preview.end()) {
      a = &it->second;
    } else if (own != nullptr) {
      if (auto it2 = own->find(pl.s->id); it2 != own->end()) a = &it2->second;
    }
    if (a == nullptr || a->id.empty() || (a->type != "fx" && !a->type.empty())) continue;
    if (std::find(f.renderedFX.begin(), f.renderedFX.end(), a->id) == f.renderedFX.end()) f.renderedFX.push_back(a->id);
    const fxClkPlan route = fxPlanClk(a->id, fam, alias);
    const rgb c1 = parseHex(a->c1, rgb{1, 1, 1});
    const rgb c2 = parseHex(a->c2, rgb{0, 0, 0});
    const double speed = a->speed > 0 ? a->speed : 1;
    const double scale = a->scale > 0 ? a->scale : 1;
    const double in = (a->inten > 0 ? a->inten : 1) * inten;
    const double gain = pl.bright * pl.op;
    for (std::int64_t j = 0; j < pl.h; ++j) {
      const std::int64_t y = pl.y0 + j;
      if (y < 0 || y >= f.H) continue;
      for (std::int64_t k = 0; k < pl.w; ++k) {
        const std::int64_t x = pl.x0 + k;
        const std::uint8_t m = pl.mask[static_cast<std::size_t>(j * pl.w + k)];
        if (m == 0 || x < 0 || x >= f.W) continue;
        const PtOk q = pl.quadAt((static_cast<double>(x) + 0.5) / static_cast<double>(f.W),
                                 (static_cast<double>(y) + 0.5) / static_cast<double>(f.H));
        if (!q.ok) continue;
        const rgb c = fxPixelClkCtxPlanned(route, clockAt, q.x, q.y, t, c1, c2, speed, scale, in, pl.aspect, ctx);
        const auto w = static_cast<float>(gain * m / 255.0);
        std::uint8_t* px = &f.Pix[static_cast<std::size_t>(4 * (y * f.W + x))];
        px[0] = byteOf(c.b * w);
        px[1] = byteOf(c.g * w);
        px[2] = byteOf(c.r * w);
      }
    }
  }
}

}  // namespace lw
