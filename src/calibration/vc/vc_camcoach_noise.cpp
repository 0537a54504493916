// The coach's noise model (photon transfer fitted on projected white and black) and the frames each pattern
// needs from it.
#include <algorithm>
#include <cmath>

#include "calibration/vc/vc_camcoach.h"
#include "calibration/vc/vc_num.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

}  // namespace

std::pair<double, double> vcFitPhotonTransfer(const std::vector<double>& means, const std::vector<double>& vars) {
  const std::size_t n = std::min(means.size(), vars.size());
  if (n == 0) return {0, 1e-6};
  double lo = means[0], hi = means[0];
  for (std::size_t i = 0; i < n; ++i) {
    lo = std::min(lo, means[i]);
    hi = std::max(hi, means[i]);
  }
  std::vector<std::vector<std::size_t>> bins(40);
  for (std::size_t i = 0; i < n; ++i) {
    const double b = std::floor(40 * (means[i] - lo) / std::max(hi - lo, 1e-12));
    bins[uz(std::clamp<std::int64_t>(truncToI64(b), 0, 39))].push_back(i);
  }
  double N = 0, Sx = 0, Sxx = 0, Sy = 0, Sxy = 0;
  for (const auto& bin : bins) {
    const std::size_t m = bin.size();
    if (m < 8) continue;
    std::vector<double> bm, bv;
    for (std::size_t i : bin) {
      bm.push_back(means[i]);
      bv.push_back(vars[i]);
    }
    std::sort(bm.begin(), bm.end());
    std::sort(bv.begin(), bv.end());
    const double X = bm[m / 2];
    const std::size_t cut = m / 10;
    double ys = 0;
    for (std::size_t k = cut; k < m - cut; ++k) ys += bv[k];
    const double Y = ys / static_cast<double>(m - 2 * cut);
    const double w = static_cast<double>(m);
    N += w;
    Sx += w * X;
    Sxx += w * X * X;
    Sy += w * Y;
    Sxy += w * X * Y;
  }
  const double det = N * Sxx - Sx * Sx;
  if (N == 0 || std::abs(det) < 1e-30) {
    if (N > 0) return {0, std::max(Sy / N, 1e-12)};
    return {0, 1e-6};
  }
  double A = (N * Sxy - Sx * Sy) / det;
  double B = (Sy - Sx * A) / N;
  if (A < 0) {
    A = 0;
    B = Sy / N;
  }
  return {A, std::max(B, 1e-12)};
}

Status vcCoach::noiseModel(std::int64_t frames) {
  // Successive differences need two frames; a single frame would divide by 2n - 2 = 0.
  const std::int64_t n = std::max<std::int64_t>(frames, 2);
  const vcCRF curve = res_.CRF ? *res_.CRF : vcCRFAssumeSRGB();
  std::array<std::vector<double>, 4> means, vars;
  for (const std::uint8_t level : {std::uint8_t{255}, std::uint8_t{0}}) {
    if (auto st = vcShowFlat(rig_, level); !st) return st;
    auto fr = grab(n, settle);
    if (!fr) return fail(fr.error());
    std::vector<vcImage> lin(fr->size());
    for (std::size_t l = 0; l < fr->size(); ++l) curve.LinearizeInto(lin[l], (*fr)[l]);
    const std::int64_t W = lin[0].W, H = lin[0].H;
    for (const vcImage& im : lin) {
      if (im.W != W || im.H != H) return fail(vcSizeMismatch(im.W, im.H, W, H));
    }
    const double dn = static_cast<double>(lin.size());
    for (std::int64_t p = 0; p < W * H; p += 3) {
      for (int k = 0; k < 4; ++k) {
        double sum = 0, d2 = 0, prev = 0;
        for (std::size_t l = 0; l < lin.size(); ++l) {
          const double v = vcNoiseVal(lin[l], p, k);
          sum += v;
          if (l > 0) d2 += (v - prev) * (v - prev);
          prev = v;
        }
        means[uz(k)].push_back(sum / dn);
        vars[uz(k)].push_back(d2 / (2 * dn - 2));
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    const auto [A, B] = vcFitPhotonTransfer(means[uz(k)], vars[uz(k)]);
    res_.Noise.A[uz(k)] = A;
    res_.Noise.B[uz(k)] = B;
  }
  res_.Noise.Frames = n;
  return {};
}

Result<std::int64_t> vcCoach::framesPerPattern() {
  auto pair = [&](std::uint8_t level) -> Result<vcImage> {
    if (auto st = vcShowFlat(rig_, level); !st) return fail(st.error());
    auto fr = grab(2, settle);
    if (!fr) return fail(fr.error());
    return vcAvgImages(*fr);
  };
  auto w = pair(255);
  auto k = w ? pair(0) : Result<vcImage>(std::unexpected(w.error()));
  if (!w || !k) {
    const Error& e = !w ? w.error() : k.error();
    if (vcIsStopError(e)) return fail(e);
    return 3;
  }
  vcImage W, K;
  const vcCRF curve = res_.CRF ? *res_.CRF : vcCRFAssumeSRGB();
  curve.LinearizeInto(W, *w);
  curve.LinearizeInto(K, *k);
  const std::int64_t n = W.W * W.H;
  if (K.W != W.W || K.H != W.H || (!res_.Lit.empty() && res_.Lit.size() != uz(n))) return 3;
  std::vector<double> needs;
  const vcNoiseModel& nm = res_.Noise;
  for (std::int64_t i = 0; i < n; ++i) {
    if (!res_.Lit.empty() && !res_.Lit[uz(i)]) continue;
    const double c = vcNoiseVal(W, i, 3), r = vcNoiseVal(K, i, 3), d = (c - r) / 2;
    if (!(d > 0)) continue;
    needs.push_back(36 * (nm.Var(3, c + r) + nm.B[3]) / (d * d));
  }
  double v = 2;
  if (!needs.empty()) {
    std::sort(needs.begin(), needs.end());
    const std::int64_t idx = truncToI64(0.9 * static_cast<double>(needs.size() - 1));
    v = std::ceil(needs[uz(idx)]);
  }
  std::int64_t frames = truncToI64(std::clamp(v, 2.0, 8.0));
  if (res_.FrozenAuto) frames *= 3;
  return frames;
}

}  // namespace lw
