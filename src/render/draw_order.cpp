#include "render/draw_order.h"

#include <algorithm>
#include <numeric>

#include "project/exclusion_mask.h"
#include "render/plan.h"

namespace lw {

int surfaceTier(std::string_view cls) { return (cls == "wall" || cls == "floor" || cls == "ceiling") ? 0 : 1; }

OrderedSurfaces backdropOrderedIndexed(const std::vector<Surface>& surfaces) {
  std::vector<std::int64_t> idx(surfaces.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](std::int64_t a, std::int64_t b) {
    return surfaceTier(surfaces[static_cast<std::size_t>(a)].cls) < surfaceTier(surfaces[static_cast<std::size_t>(b)].cls);
  });
  OrderedSurfaces out;
  out.surfaces.reserve(surfaces.size());
  for (std::int64_t i : idx) out.surfaces.push_back(surfaces[static_cast<std::size_t>(i)]);
  out.index = std::move(idx);
  return out;
}

std::vector<Surface> backdropOrdered(const std::vector<Surface>& surfaces) {
  return backdropOrderedIndexed(surfaces).surfaces;
}

void litClipPlans(std::vector<plan>& plans, const std::vector<Point>& hull, std::int64_t W, std::int64_t H, bool skip,
                  PlanNotes* notes) {
  if (hull.size() < 3 || skip || W <= 0 || H <= 0) return;
  const double fw = static_cast<double>(W), fh = static_cast<double>(H);
  auto outside = [&](const plan& p, std::int64_t col, std::int64_t row) {
    const PtOk q = p.photoAt((static_cast<double>(p.x0 + col) + 0.5) / fw, (static_cast<double>(p.y0 + row) + 0.5) / fh);
    return q.ok && !pointInPolyXY(hull, q.x, q.y);
  };
  auto counted = [](const plan& p) { return p.s && !p.s->occluder && p.mask.size() == static_cast<std::size_t>(p.w * p.h); };

  std::int64_t total = 0, blanked = 0;
  for (const plan& p : plans) {
    if (!counted(p)) continue;
    for (std::int64_t row = 0; row < p.h; ++row) {
      for (std::int64_t col = 0; col < p.w; ++col) {
        if (p.mask[static_cast<std::size_t>(row * p.w + col)] == 0) continue;
        ++total;
        if (outside(p, col, row)) ++blanked;
      }
    }
  }
  if (total > 0 && blanked * 10 > total * 9) {
    noteOrLog(notes,
              "Lit area: NOT clipping the show - the measured lit area would blank %d%% of all content, so it no "
              "longer matches this project (did the rig or camera move?). Run Projector reach again, or Clear lit "
              "area on the Calibrate projector image page.",
              blanked * 100 / total);
    return;
  }
  for (plan& p : plans) {
    if (!counted(p)) continue;
    std::int64_t covered = 0, kept = 0;
    for (std::int64_t row = 0; row < p.h; ++row) {
      for (std::int64_t col = 0; col < p.w; ++col) {
        std::uint8_t& m = p.mask[static_cast<std::size_t>(row * p.w + col)];
        if (m == 0) continue;
        ++covered;
        if (outside(p, col, row)) {
          m = 0;
        } else {
          ++kept;
        }
      }
    }
    if (covered > 0 && kept == 0) {
      noteOrLog(notes,
                "Lit area: %s lies fully outside the projector's measured lit area - it stays dark. Move it inside "
                "the lit area, or re-run Projector reach if the rig moved.",
                p.s->name);
    }
  }
}

}  // namespace lw
