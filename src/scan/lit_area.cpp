#include "scan/lit_area.h"

#include <algorithm>

#include "base/polygon.h"
#include "calibration/carry_file.h"
#include "camera/camera_identity.h"
#include "project/exclusion_mask.h"
#include "project/lit_hull.h"

namespace lw {

std::optional<std::vector<Point>> litHullBound(const Project* p, const std::string& cam, const std::string& camID,
                                               const std::map<std::string, std::string>& aliases, int w, int h) {
  if (!p || !p->litarea) return std::nullopt;
  std::optional<std::vector<Point>> hull = litHull(*p);
  if (!hull) return std::nullopt;
  const LitAreaRef& lit = *p->litarea;
  if (!lit.camid.empty() && !camID.empty()) {
    if (camIDAccepted(lit.camid, camID, aliases)) return hull;
    return std::nullopt;
  }
  if (lit.cam.empty() && lit.camid.empty()) return std::nullopt;
  const std::string name = rigCamName(cam);
  if (name.empty() || name != rigCamName(lit.cam)) return std::nullopt;
  if (lit.camres[0] > 0 && w > 0 && (w != lit.camres[0] || h != lit.camres[1])) return std::nullopt;
  return hull;
}

bool litCentroidOutside(std::span<const Point> hull, std::span<const Point> poly) {
  if (hull.size() < 3 || poly.size() < 3) return false;
  double sx = 0, sy = 0;
  for (const Point& q : poly) {
    sx += q[0];
    sy += q[1];
  }
  const double n = static_cast<double>(poly.size());
  return !pointInPolyXY(hull, sx / n, sy / n);
}

int applyLitFlags(Project& p) {
  const std::optional<std::vector<Point>> hull = litHull(p);
  int marked = 0;
  if (!p.surfaces) return 0;
  for (Surface& s : *p.surfaces) {
    const std::size_t n = s.poly ? s.poly->size() : 0;
    if (s.occluder || n < 3 || !hull) {
      s.outside_lit = false;
      continue;
    }
    s.outside_lit = litCentroidOutside(*hull, *s.poly);
    if (s.outside_lit) ++marked;
  }
  return marked;
}

int litClipDepthGrid(std::span<float> grid, int w, int h, std::span<const Point> hull) {
  if (w < 1 || h < 1 || hull.size() < 3 || grid.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    return 0;
  }
  int cleared = 0;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      float& v = grid[static_cast<std::size_t>(i) * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)];
      if (v > 0 && !pointInPolyXY(hull, (j + 0.5) / w, (i + 0.5) / h)) {
        v = 0;
        ++cleared;
      }
    }
  }
  return cleared;
}

std::string addLitSurface(Project& p, const std::array<Point, 4>& corners) {
  if (!p.surfaces) p.surfaces.emplace();
  std::vector<Surface>& list = *p.surfaces;
  auto taken = [&](const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const Surface& s) { return s.id == id; });
  };
  std::string id = "sf" + std::to_string(list.size() + 1);
  // The count-based id can belong to another surface after deletions: take the lowest free one then.
  for (int n = 1; taken(id); ++n) id = "sf" + std::to_string(n);
  Surface s;
  s.id = id;
  s.name = "Lit area (plain image analysis, no AI)";
  s.cls = "wall";
  s.feather = 2;
  s.poly = std::vector<Point>(corners.begin(), corners.end());
  s.quad = s.poly;
  list.push_back(std::move(s));
  if (p.scenes) {
    for (Scene& sc : *p.scenes) {
      if (!sc.assign) sc.assign.emplace();
      Assign a;
      a.type = "fx";
      a.id = "m-spectral";
      (*sc.assign)[id] = a;
    }
  }
  return id;
}

}  // namespace lw
