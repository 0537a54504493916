#include "mapping/gp_warp.h"

#include <cmath>

namespace lw {

PtOk gpWarp::apply(double x, double y) const {
  PtOk p = h.applyOK(x, y);
  if (!p.ok) return {};
  const double s2 = 2 * sigma * sigma;
  for (const gpKnot& k : knots) {
    const double dx = x - k.x, dy = y - k.y;
    const double w = std::exp(-(dx * dx + dy * dy) / s2);
    p.x += w * k.wx;
    p.y += w * k.wy;
  }
  return p;
}

PtOk gpWarp::inv(double x, double y) const {
  const HomographyOk hi = h.inv();
  if (!hi.ok) return {};
  PtOk u = hi.h.applyOK(x, y);
  if (!u.ok) return {};
  // u = h^-1((x, y) - residual(u)), iterated.
  for (int round = 0; round < 30; ++round) {
    const PtOk f = apply(u.x, u.y);
    const PtOk g = h.applyOK(u.x, u.y);
    if (!f.ok || !g.ok) return {};
    const PtOk n = hi.h.applyOK(x - (f.x - g.x), y - (f.y - g.y));
    if (!n.ok) return {};
    const double step = std::hypot(n.x - u.x, n.y - u.y);
    u = n;
    if (step < 1e-9) return u;
    if (!(step < 1e6)) return {};
  }
  return u;
}

gpVerdictFor gpWarpFor(const std::vector<Pair>&, std::int64_t, std::int64_t, double) { return {}; }

std::shared_ptr<const gpInvTable> gpInvTableFor(const std::string&, std::shared_ptr<const gpWarp> warp,
                                                std::int64_t w, std::int64_t h) {
  auto t = std::make_shared<gpInvTable>();
  t->warp = std::move(warp);
  t->W = w;
  t->H = h;
  return t;
}

HomographyOk warpSurfaceH(const MapCfg&, const Surface&, const std::vector<Pt>&, const std::vector<Pt>&) { return {}; }

}  // namespace lw
