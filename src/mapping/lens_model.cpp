#include "mapping/lens_model.h"

#include <cmath>

namespace lw {

double lensAspectOr1(double a) { return (a > 0 && std::isfinite(a) && a <= 10) ? a : 1; }

double lensRNorm(double a) { return 0.5 * std::sqrt(a * a + 1); }

namespace {

double radius2(double kAspect, Pt p) {
  const double a = lensAspectOr1(kAspect);
  const double r = lensRNorm(a);
  const double dx = p.x - 0.5, dy = p.y - 0.5;
  return (dx * dx * a * a + dy * dy) / (r * r);
}

}  // namespace

Pt undistortPtA(double k1, double k2, double kAspect, Pt p) {
  const double r2 = radius2(kAspect, p);
  const double s = 1 + k1 * r2 + k2 * r2 * r2;
  if (s < 0.05) return p;
  return {0.5 + (p.x - 0.5) / s, 0.5 + (p.y - 0.5) / s};
}

Pt distortPtA(double k1, double k2, double kAspect, Pt p) {
  if (k1 == 0 && k2 == 0) return p;
  const double r2 = radius2(kAspect, p);
  if (r2 == 0) return p;
  double g = 1;
  for (int i = 0; i < 24; ++i) {
    const double g2 = g * g;
    const double f = 1 + k1 * r2 * g2 + k2 * r2 * r2 * g2 * g2 - g;
    const double d = 2 * k1 * r2 * g + 4 * k2 * r2 * r2 * g2 * g - 1;
    if (std::fabs(d) < 1e-12) break;
    double n = g - f / d;
    if (n < 0.05) n = 0.05;
    if (n > 8) n = 8;
    const bool done = std::fabs(n - g) < 1e-10;
    g = n;
    if (done) break;
  }
  return {0.5 + (p.x - 0.5) * g, 0.5 + (p.y - 0.5) * g};
}

std::vector<Pt> undistortPolyA(const std::vector<Pt>& pts, double k1, double k2, double kAspect) {
  if (k1 == 0 && k2 == 0) return pts;
  std::vector<Pt> out;
  out.reserve(pts.size());
  for (const Pt& p : pts) out.push_back(undistortPtA(k1, k2, kAspect, p));
  return out;
}

double mapLensAspect(const MapCfg& m) { return lensAspectOr1(m.kAspect); }

bool scanKHandoff(double k1, double k2) { return k1 != 0 || k2 != 0; }

const std::vector<Pair>& kRetargetPairsA(const std::vector<Pair>& pairs, LensTerms from, LensTerms to,
                                         std::vector<Pair>& storage) {
  if (from.k1 == to.k1 && from.k2 == to.k2 && lensAspectOr1(from.aspect) == lensAspectOr1(to.aspect)) return pairs;
  storage.clear();
  storage.reserve(pairs.size());
  for (const Pair& p : pairs) {
    Pt c{p.c[0], p.c[1]};
    if (from.k1 != 0 || from.k2 != 0) c = distortPtA(from.k1, from.k2, from.aspect, c);
    if (to.k1 != 0 || to.k2 != 0) c = undistortPtA(to.k1, to.k2, to.aspect, c);
    storage.push_back(Pair{{c.x, c.y}, p.p});
  }
  return storage;
}

std::vector<Pair> kRetargetPairsA(const std::vector<Pair>& pairs, LensTerms from, LensTerms to) {
  std::vector<Pair> storage;
  const std::vector<Pair>& out = kRetargetPairsA(pairs, from, to, storage);
  return &out == &pairs ? pairs : storage;
}

}  // namespace lw
