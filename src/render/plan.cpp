#include "render/plan.h"

#include <cmath>

#include "base/checked_cast.h"
#include "mapping/dot_audit.h"
#include "mapping/gp_warp.h"
#include "mapping/gp_warp_cache.h"
#include "mapping/lens_model.h"
#include "mapping/t3_lut.h"
#include "render/mask.h"
#include "mapping/scan_inverse.h"

namespace lw {

namespace {

PtOk finiteOr(Pt p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
  return {p.x, p.y, true};
}

}  // namespace

PtOk plan::sceneAt(double x, double y) const {
  if (analytic) {
    const double px = x * static_cast<double>(analytic->Projector[0]);
    const double py = y * static_cast<double>(analytic->Projector[1]);
    const PtOk c = analytic->Global.back(px, py);
    if (!c.ok || !auditFinite(c.x, c.y)) return {};
    return finiteOr({c.x / static_cast<double>(analytic->Camera[0]), c.y / static_cast<double>(analytic->Camera[1])});
  }
  if (inv) {
    const double fx = x * static_cast<double>(inv->ProjW), fy = y * static_cast<double>(inv->ProjH);
    if (!std::isfinite(fx) || !std::isfinite(fy)) return {};
    const scanLookup c = inv->at(truncToI64(fx), truncToI64(fy));
    if (!c.ok) return {};
    return {(static_cast<double>(c.x) + 0.5) / static_cast<double>(inv->CamW),
            (static_cast<double>(c.y) + 0.5) / static_cast<double>(inv->CamH), true};
  }
  if (gpw) return gpTab ? gpTab->at(x, y) : gpw->inv(x, y);
  return finiteOr(hinv.apply(x, y));
}

PtOk plan::photoAt(double x, double y) const {
  PtOk p = sceneAt(x, y);
  if (p.ok && (k1 != 0 || k2 != 0)) {
    const Pt d = distortPtA(k1, k2, ka, {p.x, p.y});
    return finiteOr(d);
  }
  return p;
}

PtOk plan::quadAt(double x, double y) const {
  if (t3) return t3->sample(x, y);
  if (inv || analytic) {
    const PtOk p = sceneAt(x, y);
    if (!p.ok) return {};
    return finiteOr(hq.apply(p.x, p.y));
  }
  return finiteOr(hc.apply(x, y));
}

quadRowH rowOf(const Homography& h, double y) {
  quadRowH r;
  r.h = h;
  r.uMid = h[1] * y;
  r.vMid = h[4] * y;
  r.wMid = h[7] * y;
  return r;
}

quadRowH plan::quadRow(double y) const { return rowOf(hc, y); }

std::optional<photoRowH> plan::photoRow(double y) const {
  if (analytic || inv || gpw) return std::nullopt;
  photoRowH r;
  r.q = rowOf(hinv, y);
  r.k1 = k1;
  r.k2 = k2;
  r.ka = ka;
  return r;
}

Pt photoRowH::at(double x) const {
  const Pt p = q.at(x);
  if (k1 != 0 || k2 != 0) return distortPtA(k1, k2, ka, p);
  return p;
}

bool calibratedPhotoFit(std::string_view mode, const scanInverse* inv, const gpWarp* warp, double k1, double k2) {
  return inv != nullptr || warp != nullptr || k1 != 0 || k2 != 0 || mode == "camera";
}

}  // namespace lw
