#include "render/surface_homography.h"

#include <vector>

#include "mapping/gp_warp.h"

namespace lw {

namespace {

Pt toPt(const Point& p) { return {p[0], p[1]}; }

// The centre of a surface for the local fit: the mean of its quad, or of its outline when the quad is
// empty; none when both are empty.
std::optional<Pt> localCentre(const Surface& s) {
  const Points& pts = (s.quad && !s.quad->empty()) ? s.quad : s.poly;
  if (!pts || pts->empty()) return std::nullopt;
  double x = 0, y = 0;
  for (const Point& p : *pts) {
    x += p[0];
    y += p[1];
  }
  const double n = static_cast<double>(pts->size());
  return Pt{x / n, y / n};
}

}  // namespace

Homography surfaceHM(const MapCfg& m, const Surface* s) {
  if (m.mode == "camera") {
    const std::vector<Pair>* pairs = m.pairs ? &*m.pairs : nullptr;
    bool perSurface = false;
    if (s && s->cal && s->cal->pairs && s->cal->pairs->size() >= 5) {
      pairs = &*s->cal->pairs;
      perSurface = true;
    }
    if (pairs && pairs->size() >= 4) {
      std::vector<Pt> cam, proj;
      cam.reserve(pairs->size());
      proj.reserve(pairs->size());
      for (const Pair& p : *pairs) {
        cam.push_back(toPt(p.c));
        proj.push_back(toPt(p.p));
      }
      if (m.warp && s && !perSurface) {
        if (auto r = warpSurfaceH(m, *s, cam, proj); r.ok) return r.h;
      }
      // A surface with neither quad nor outline has no centre and takes the global fit.
      if (m.local && s) {
        if (auto c = localCentre(*s)) {
          if (auto r = localH(cam, proj, c->x, c->y, m.sigma); r.ok) return r.h;
        }
      }
      if (auto r = fitH(cam, proj); r.ok) return r.h;
    }
    return Homography::identity();
  }
  if (m.mode == "manual") {
    std::vector<Pt> src = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    bool anySet = false;
    for (const Point& p : m.manualSrc) anySet = anySet || p[0] != 0 || p[1] != 0;
    if (anySet) {
      for (std::size_t i = 0; i < 4; ++i) src[i] = toPt(m.manualSrc[i]);
    }
    std::vector<Pt> dst;
    for (const Point& p : m.manual) dst.push_back(toPt(p));
    if (auto r = fitH(src, dst); r.ok) return r.h;
  }
  return Homography::identity();
}

}  // namespace lw
