#include "mapping/local_fit.h"

#include <algorithm>
#include <cmath>

namespace lw {

HomographyOk trimmedLocalH(const std::vector<Pt>& cam, const std::vector<Pt>& proj, double cx, double cy,
                           double sigma) {
  const HomographyOk first = localH(cam, proj, cx, cy, sigma);
  if (!first.ok || cam.size() < 12) return first;
  std::vector<double> res = reprojErr(cam, proj, first.h);
  std::vector<double> sorted = res;
  std::sort(sorted.begin(), sorted.end());
  const double cut = 3 * sorted[sorted.size() / 2] + 0.002;
  std::vector<Pt> kc, kp;
  std::vector<double> w;
  for (std::size_t i = 0; i < cam.size(); ++i) {
    if (!(res[i] <= cut)) continue;
    kc.push_back(cam[i]);
    kp.push_back(proj[i]);
    const double dx = cam[i].x - cx, dy = cam[i].y - cy;
    w.push_back(std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)) + 0.02);
  }
  if (kc.size() < 8) return first;
  const HomographyOk refit = fitH(kc, kp, w);
  return refit.ok ? refit : first;
}

bool seamyLocalFit(const std::vector<Pt>& cam, const std::vector<Pt>& proj, std::int64_t projW, std::int64_t projH,
                   double sigma, const Homography& h, Pt centre) {
  const double pw = static_cast<double>(projW), ph = static_cast<double>(projH);
  std::vector<double> errs;
  for (std::size_t i = 0; i < cam.size() && i < proj.size(); ++i) {
    const double dx = cam[i].x - centre.x, dy = cam[i].y - centre.y;
    if (dx * dx + dy * dy > 2.25 * sigma * sigma) continue;
    const PtOk q = h.applyOK(cam[i].x, cam[i].y);
    if (!q.ok) continue;
    errs.push_back(std::hypot((q.x - proj[i].x) * pw, (q.y - proj[i].y) * ph));
  }
  if (errs.size() < 6) return false;
  std::sort(errs.begin(), errs.end());
  return errs[errs.size() / 2] > 8;
}

localHoldout localHoldoutEval(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma) {
  std::vector<Pt> cam, proj;
  std::vector<const Pair*> probes;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % 2 == 0) {
      cam.push_back({pairs[i].c[0], pairs[i].c[1]});
      proj.push_back({pairs[i].p[0], pairs[i].p[1]});
    } else {
      probes.push_back(&pairs[i]);
    }
  }
  if (cam.size() < 8 || probes.size() < 4) return {};
  const double pw = static_cast<double>(projW), ph = static_cast<double>(projH);
  localHoldout out;
  double sum = 0;
  for (const Pair* p : probes) {
    const Pt c{p->c[0], p->c[1]};
    const HomographyOk h = trimmedLocalH(cam, proj, c.x, c.y, sigma);
    if (!h.ok) continue;
    const PtOk q = h.h.applyOK(c.x, c.y);
    if (!q.ok) continue;
    if (seamyLocalFit(cam, proj, projW, projH, sigma, h.h, c)) {
      ++out.seams;
      continue;
    }
    const double e = std::hypot((q.x - p->p[0]) * pw, (q.y - p->p[1]) * ph);
    sum += e * e;
    out.max = std::max(out.max, e);
    ++out.n;
  }
  if (out.n == 0) return {0, out.seams, 0, 0};
  out.rms = std::sqrt(sum / static_cast<double>(out.n));
  return out;
}

}  // namespace lw
