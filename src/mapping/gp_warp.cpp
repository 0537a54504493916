#include "mapping/gp_warp.h"

#include <cmath>

namespace lw {

namespace {

bool finitePt(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

PtOk gpWarp::apply(double x, double y) const {
  const Pt hp = h.apply(x, y);
  const double s2 = 2 * sigma * sigma;
  double sx = 0, sy = 0;
  for (const gpKnot& k : knots) {
    const double dx = x - k.x, dy = y - k.y;
    const double t = std::exp(-(dx * dx + dy * dy) / s2);
    sx += t * k.wx;
    sy += t * k.wy;
  }
  const double u = hp.x + sx, v = hp.y + sy;
  return {u, v, finitePt(u, v)};
}

PtOk gpWarp::inv(double u, double v) const {
  const HomographyOk hi = h.inv();
  if (!hi.ok) return {};
  const PtOk p0 = hi.h.applyOK(u, v);
  if (!p0.ok) return {};
  double px = p0.x, py = p0.y;
  for (int round = 0; round < 30; ++round) {
    const PtOk f = apply(px, py);
    if (!f.ok) return {};
    if (std::hypot(f.x - u, f.y - v) < 1e-9) return {px, py, true};
    const PtOk q = hi.h.applyOK(f.x, f.y);
    if (!q.ok) return {};
    px = px - (q.x - p0.x);
    py = py - (q.y - p0.y);
  }
  const PtOk f = apply(px, py);
  if (f.ok && std::hypot(f.x - u, f.y - v) < 1e-6) return {px, py, true};
  return {};
}

std::shared_ptr<const gpWarp> fitGPWarp(const std::vector<Pt>& cam, const std::vector<Pt>& proj, int maxKnots,
                                        double sigma, double lambda) {
  const std::size_t n = cam.size();
  if (proj.size() != n || n < 12 || maxKnots < 12) return nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (!finitePt(cam[i].x, cam[i].y) || !finitePt(proj[i].x, proj[i].y)) return nullptr;
  }
  const HomographyOk hf = fitH(cam, proj);
  if (!hf.ok) return nullptr;
  const std::size_t mk = static_cast<std::size_t>(maxKnots);
  const std::size_t step = mk < n ? n / mk : 1;

  auto w = std::make_shared<gpWarp>();
  w->h = hf.h;
  w->sigma = sigma;
  std::vector<double> rx, ry;
  for (std::size_t i = 0; i < n; i += step) {
    const Pt hp = hf.h.apply(cam[i].x, cam[i].y);
    w->knots.push_back({cam[i].x, cam[i].y, 0, 0});
    rx.push_back(proj[i].x - hp.x);
    ry.push_back(proj[i].y - hp.y);
  }
  const std::size_t m = w->knots.size();
  const double s2 = 2 * sigma * sigma;
  std::vector<std::vector<double>> K(m, std::vector<double>(m));
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      const double dx = w->knots[i].x - w->knots[j].x, dy = w->knots[i].y - w->knots[j].y;
      K[i][j] = std::exp(-(dx * dx + dy * dy) / s2);
    }
    K[i][i] += lambda;
  }
  const auto wx = solveN(K, rx);
  if (!wx) return nullptr;
  const auto wy = solveN(K, ry);
  if (!wy) return nullptr;
  for (std::size_t i = 0; i < m; ++i) {
    w->knots[i].wx = (*wx)[i];
    w->knots[i].wy = (*wy)[i];
  }
  return w;
}

gpHoldout gpHoldoutEval(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma) {
  std::vector<Pt> cam, proj;
  std::vector<const Pair*> held;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % 5 == 0) {
      held.push_back(&pairs[i]);
    } else {
      cam.push_back({pairs[i].c[0], pairs[i].c[1]});
      proj.push_back({pairs[i].p[0], pairs[i].p[1]});
    }
  }
  const auto w = fitGPWarp(cam, proj, 200, sigma, 1e-4);
  if (!w || held.empty()) return {};
  const double pw = static_cast<double>(projW), ph = static_cast<double>(projH);
  double sum = 0, worst = 0;
  for (const Pair* p : held) {
    const PtOk f = w->apply(p->c[0], p->c[1]);
    const double e = std::hypot((f.x - p->p[0]) * pw, (f.y - p->p[1]) * ph);
    sum += e * e;
    if (e > worst) worst = e;
  }
  const auto n = static_cast<std::int64_t>(held.size());
  return {n, std::sqrt(sum / static_cast<double>(n)), worst};
}

HomographyOk warpSurfaceH(const MapCfg&, const Surface&, const std::vector<Pt>&, const std::vector<Pt>&) { return {}; }

}  // namespace lw
