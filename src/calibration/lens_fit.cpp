#include "calibration/lens_fit.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>

#include "mapping/lens_model.h"

namespace lw {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<Pt> corrected(const std::vector<Pt>& cam, double k1, double k2, double kAspect) {
  std::vector<Pt> out;
  out.reserve(cam.size());
  for (const Pt& p : cam) out.push_back(undistortPtA(k1, k2, kAspect, p));
  return out;
}

bool inBox(double k) { return k >= -kLensBox && k <= kLensBox; }

struct Best {
  double k1 = 0, k2 = 0, err = kInf;
};

// The shrinking pattern search shared by the point-set and the board-view fits: two passes per step, each
// trying nine candidates for k1 (and then for k2) around the current value, keeping any strictly better one.
Best patternSearch(const std::function<double(double, double)>& err, bool fitK2, Best best) {
  double step = 0.4;
  for (int level = 0; level < 4; ++level, step *= 0.25) {
    for (int pass = 0; pass < 2; ++pass) {
      for (int term = 0; term < (fitK2 ? 2 : 1); ++term) {
        const double centre = term == 0 ? best.k1 : best.k2;
        for (int m = -4; m <= 4; ++m) {
          const double cand = centre + (m * 0.5) * step;
          if (!inBox(cand)) continue;
          const double k1 = term == 0 ? cand : best.k1, k2 = term == 0 ? best.k2 : cand;
          const double e = err(k1, k2);
          if (e < best.err) best = {k1, k2, e};
        }
      }
    }
  }
  return best;
}

std::pair<std::vector<double>, bool> residOf(const LensResid& r) { return {r.r, r.ok}; }

}  // namespace

LensRMS k1k2RMSA(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double k1, double k2, double kAspect) {
  const std::vector<Pt> c = corrected(cam, k1, k2, kAspect);
  const HomographyOk h = fitH(c, tgt);
  if (!h.ok) return {false, kInf, Homography::zero()};
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const PtOk q = h.h.applyOK(c[i].x, c[i].y);
    if (!q.ok) continue;
    const double dx = q.x - tgt[i].x, dy = q.y - tgt[i].y;
    sum += dx * dx + dy * dy;
    ++n;
  }
  if (n == 0) return {false, kInf, Homography::zero()};
  return {true, std::sqrt(sum / static_cast<double>(n)), h.h};
}

LensResid lensResid(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double kAspect, double k1, double k2) {
  const std::vector<Pt> c = corrected(cam, k1, k2, kAspect);
  const HomographyOk h = fitH(c, tgt);
  if (!h.ok) return {};
  LensResid out;
  out.r.reserve(2 * c.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    const PtOk q = h.h.applyOK(c[i].x, c[i].y);
    if (!q.ok) return {};
    out.r.push_back(q.x - tgt[i].x);
    out.r.push_back(q.y - tgt[i].y);
  }
  out.ok = true;
  out.h = h.h;
  return out;
}

double sumSq(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return s;
}

LensLM lensLMPolishFn(const LensResidFn& fn, bool fitK2, double k1, double k2) {
  auto [r, ok] = fn(k1, k2);
  if (!ok) return {false, k1, k2, 0};
  double cost = sumSq(r);
  double lambda = 0.001;
  constexpr double d = 1e-5;
  const int np = fitK2 ? 2 : 1;
  for (int iter = 0; iter < 20; ++iter) {
    std::vector<double> J[2];
    for (int j = 0; j < np; ++j) {
      auto [rj, okj] = fn(j == 0 ? k1 + d : k1, j == 1 ? k2 + d : k2);
      if (!okj || rj.size() != r.size()) return {true, k1, k2, cost};
      J[j].resize(r.size());
      for (std::size_t i = 0; i < r.size(); ++i) J[j][i] = (rj[i] - r[i]) / d;
    }
    double A[2][2] = {{0, 0}, {0, 0}}, g[2] = {0, 0};
    for (int a = 0; a < np; ++a) {
      for (std::size_t i = 0; i < r.size(); ++i) g[a] += J[a][i] * r[i];
      for (int b = 0; b < np; ++b) {
        for (std::size_t i = 0; i < r.size(); ++i) A[a][b] += J[a][i] * J[b][i];
      }
    }
    bool accepted = false;
    for (int trial = 0; trial < 8 && !accepted; ++trial) {
      double s1 = 0, s2 = 0;
      if (np == 1) {
        const double dd = (1 + lambda) * A[0][0];
        if (dd == 0) return {true, k1, k2, cost};
        s1 = -g[0] / dd;
      } else {
        const double a11 = (1 + lambda) * A[0][0], a22 = (1 + lambda) * A[1][1];
        const double det = a11 * a22 - A[0][1] * A[1][0];
        if (std::fabs(det) < 1e-30) {
          lambda *= 10;
          continue;
        }
        s1 = -(a22 * g[0] - A[0][1] * g[1]) / det;
        s2 = -(a11 * g[1] - A[1][0] * g[0]) / det;
      }
      const double t1 = k1 + s1, t2 = k2 + s2;
      if (!inBox(t1) || !inBox(t2)) {
        lambda *= 10;
        continue;
      }
      auto [rt, okt] = fn(t1, t2);
      const double ct = okt ? sumSq(rt) : 0;
      if (okt && rt.size() == r.size() && ct < cost) {
        k1 = t1;
        k2 = t2;
        r = std::move(rt);
        cost = ct;
        lambda = std::max(lambda / 10, 1e-9);
        accepted = true;
      } else {
        lambda *= 10;
      }
    }
    if (!accepted) break;
  }
  return {true, k1, k2, cost};
}

LensFit lensLMPolish(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, bool fitK2, double kAspect, double k1,
                     double k2) {
  const LensLM lm = lensLMPolishFn(
      [&](double a, double b) { return residOf(lensResid(cam, tgt, kAspect, a, b)); }, fitK2, k1, k2);
  if (!lm.ok) return {false, k1, k2, 0, 0, Homography::zero()};
  const LensResid at = lensResid(cam, tgt, kAspect, lm.k1, lm.k2);
  if (!at.ok) return {false, k1, k2, 0, 0, Homography::zero()};
  return {true, lm.k1, lm.k2, 0, std::sqrt(lm.cost / static_cast<double>(cam.size())), at.h};
}

LensFit fitK1K2A(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, bool fitK2, double kAspect) {
  if (cam.size() < 8 || cam.size() != tgt.size()) return {};
  const LensRMS start = k1k2RMSA(cam, tgt, 0, 0, kAspect);
  if (!start.ok) return {};
  Best best = patternSearch([&](double a, double b) { return k1k2RMSA(cam, tgt, a, b, kAspect).rms; }, fitK2,
                            Best{0, 0, start.rms});
  Homography h = k1k2RMSA(cam, tgt, best.k1, best.k2, kAspect).h;
  const LensFit pol = lensLMPolish(cam, tgt, fitK2, kAspect, best.k1, best.k2);
  if (pol.ok && pol.rms < best.err) {
    best = {pol.k1, pol.k2, pol.rms};
    h = pol.h;
  }
  return {true, best.k1, fitK2 ? best.k2 : 0, start.rms, best.err, h};
}

double holdoutRMSA(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double k1, double k2, double kAspect,
                   const Homography& h) {
  const bool lens = k1 != 0 || k2 != 0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < cam.size() && i < tgt.size(); ++i) {
    const Pt c = lens ? undistortPtA(k1, k2, kAspect, cam[i]) : cam[i];
    const PtOk q = h.applyOK(c.x, c.y);
    if (!q.ok) continue;
    const double dx = q.x - tgt[i].x, dy = q.y - tgt[i].y;
    sum += dx * dx + dy * dy;
    ++n;
  }
  return n == 0 ? kInf : std::sqrt(sum / static_cast<double>(n));
}

LensHoldout k1k2HoldoutA(const std::vector<Pt>& trainCam, const std::vector<Pt>& trainTgt,
                         const std::vector<Pt>& holdCam, const std::vector<Pt>& holdTgt, double k1, double k2,
                         double kAspect) {
  if (holdCam.empty()) return {};
  const HomographyOk plainH = fitH(trainCam, trainTgt);
  if (!plainH.ok) return {};
  const HomographyOk lensH = fitH(corrected(trainCam, k1, k2, kAspect), trainTgt);
  if (!lensH.ok) return {};
  return {true, holdoutRMSA(holdCam, holdTgt, 0, 0, kAspect, plainH.h),
          holdoutRMSA(holdCam, holdTgt, k1, k2, kAspect, lensH.h)};
}

namespace {

struct CVSums {
  double plain = 0, lens = 0;
  double count = 0;
  void add(const LensHoldout& h, std::size_t n) {
    const double w = static_cast<double>(n);
    plain += h.plain * h.plain * w;
    lens += h.lens * h.lens * w;
    count += w;
  }
  // The two cross-validated errors when the lens terms beat the plain fit by more than 10%.
  std::optional<std::pair<double, double>> verdict() const {
    if (count == 0) return std::nullopt;
    const double p = std::sqrt(plain / count), l = std::sqrt(lens / count);
    if (!(l < 0.9 * p)) return std::nullopt;
    return std::make_pair(p, l);
  }
};

}  // namespace

LensDecision k1k2CVA(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double kAspect) {
  if (cam.size() < 10 || cam.size() != tgt.size()) return {};
  const bool fitK2 = cam.size() >= 16;
  CVSums sums;
  for (std::size_t f = 0; f < 5; ++f) {
    std::vector<Pt> tc, tt, hc, ht;
    for (std::size_t j = 0; j < cam.size(); ++j) {
      (j % 5 == f ? hc : tc).push_back(cam[j]);
      (j % 5 == f ? ht : tt).push_back(tgt[j]);
    }
    if (hc.empty()) continue;
    const LensFit fit = fitK1K2A(tc, tt, fitK2, kAspect);
    if (!fit.ok) return {};
    const LensHoldout h = k1k2HoldoutA(tc, tt, hc, ht, fit.k1, fit.k2, kAspect);
    if (!h.ok || std::isinf(h.plain) || std::isinf(h.lens)) return {};
    sums.add(h, hc.size());
  }
  const auto v = sums.verdict();
  if (!v) return {};
  const LensFit all = fitK1K2A(cam, tgt, fitK2, kAspect);
  if (!all.ok || (all.k1 == 0 && all.k2 == 0)) return {};
  return {true, all.k1, all.k2, v->first, v->second};
}

LensDecision k1k2MeasuredA(const std::vector<Pair>& pairs, double kAspect) {
  if (pairs.size() < 10) return {};
  std::vector<Pt> cam, tgt;
  cam.reserve(pairs.size());
  tgt.reserve(pairs.size());
  for (const Pair& p : pairs) {
    cam.push_back({p.c[0], p.c[1]});
    tgt.push_back({p.p[0], p.p[1]});
  }
  return k1k2CVA(cam, tgt, kAspect);
}

std::pair<std::vector<double>, bool> lensViewsResid(const std::vector<lensView>& views, double kAspect, double k1,
                                                    double k2) {
  std::vector<double> all;
  for (const lensView& v : views) {
    const LensResid r = lensResid(v.Src, v.Dst, kAspect, k1, k2);
    if (!r.ok) return {{}, false};
    all.insert(all.end(), r.r.begin(), r.r.end());
  }
  const bool ok = !all.empty();
  return {std::move(all), ok};
}

std::int64_t lensViewsN(const std::vector<lensView>& views) {
  std::int64_t n = 0;
  for (const lensView& v : views) n += static_cast<std::int64_t>(v.Src.size());
  return n;
}

LensFit fitK1K2Views(const std::vector<lensView>& views, bool fitK2, double kAspect) {
  const std::int64_t N = lensViewsN(views);
  if (views.empty() || N < 8) return {};
  const double n = static_cast<double>(N);
  auto err = [&](double a, double b) {
    auto [r, ok] = lensViewsResid(views, kAspect, a, b);
    return ok ? std::sqrt(sumSq(r) / n) : kInf;
  };
  const double start = err(0, 0);
  if (std::isinf(start)) return {};
  Best best = patternSearch(err, fitK2, Best{0, 0, start});
  const LensLM lm = lensLMPolishFn([&](double a, double b) { return lensViewsResid(views, kAspect, a, b); }, fitK2,
                                   best.k1, best.k2);
  if (lm.ok && std::sqrt(lm.cost / n) < best.err) best = {lm.k1, lm.k2, std::sqrt(lm.cost / n)};
  return {true, best.k1, fitK2 ? best.k2 : 0, start, best.err, Homography::zero()};
}

LensDecision k1k2ViewsCV(const std::vector<lensView>& views, double kAspect) {
  std::vector<lensView> kept;
  for (const lensView& v : views) {
    if (v.Src.size() >= 8 && v.Dst.size() == v.Src.size()) kept.push_back(v);
  }
  if (lensViewsN(kept) < 20) return {};
  CVSums sums;
  for (std::size_t f = 0; f < 5; ++f) {
    std::vector<lensView> train(kept.size()), held(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
      for (std::size_t l = 0; l < kept[k].Src.size(); ++l) {
        lensView& into = l % 5 == f ? held[k] : train[k];
        into.Src.push_back(kept[k].Src[l]);
        into.Dst.push_back(kept[k].Dst[l]);
      }
    }
    const LensFit fit = fitK1K2Views(train, true, kAspect);
    if (!fit.ok) return {};
    for (std::size_t k = 0; k < kept.size(); ++k) {
      if (held[k].Src.empty()) continue;
      const LensHoldout h =
          k1k2HoldoutA(train[k].Src, train[k].Dst, held[k].Src, held[k].Dst, fit.k1, fit.k2, kAspect);
      if (!h.ok || std::isinf(h.plain) || std::isinf(h.lens)) continue;
      sums.add(h, held[k].Src.size());
    }
  }
  const auto v = sums.verdict();
  if (!v) return {};
  const LensFit all = fitK1K2Views(kept, true, kAspect);
  if (!all.ok || (all.k1 == 0 && all.k2 == 0)) return {};
  return {true, all.k1, all.k2, v->first, v->second};
}

}  // namespace lw
