#include "base/robust_homography.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lw {

namespace {

double pxResidual(const Homography& h, const Pt& s, const Pt& t, double width, double height) {
  const Pt p = h.apply(s.x, s.y);
  const double dx = (p.x - t.x) * width, dy = (p.y - t.y) * height;
  return std::sqrt(dx * dx + dy * dy);
}

// The indices whose residual is strictly below the threshold, ascending, into out.
void collectInliers(const Homography& h, std::span<const Pt> src, std::span<const Pt> dst, double thresh,
                    double width, double height, std::vector<int>& out) {
  out.clear();
  for (std::size_t i = 0; i < src.size(); ++i) {
    if (pxResidual(h, src[i], dst[i], width, height) < thresh) out.push_back(static_cast<int>(i));
  }
}

// Marsaglia's 64-bit xorshift (13, 7, 17).
struct XorShift {
  std::uint64_t s;
  std::uint64_t below(std::uint64_t m) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s % m;
  }
};

constexpr std::uint64_t kRansacSeed = 0x139408dcbbf7a44ULL;

}  // namespace

std::vector<double> reprojErrPx(std::span<const Pt> src, std::span<const Pt> dst, const Homography& h, int width,
                                int height) {
  if (src.size() != dst.size()) return {};
  std::vector<double> out(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) out[i] = pxResidual(h, src[i], dst[i], width, height);
  return out;
}

RansacFit ransacHPx(std::span<const Pt> src, std::span<const Pt> dst, int iterations, double threshPx, int width,
                    int height) {
  const std::size_t n = src.size();
  if (n < 4 || dst.size() != n) return {};
  const double w = width, hgt = height;
  XorShift rng{kRansacSeed};
  const int iters = n == 4 ? 1 : iterations;

  Homography best = Homography::identity();
  std::vector<int> bestIn, cur;
  for (int it = 0; it < iters; ++it) {
    // Four draws without replacement from the pool 0..n-1, each removing its element and keeping the order
    // of the rest: the k-th remaining element is k shifted past every earlier pick at or below it.
    std::size_t sample[4] = {0, 1, 2, 3};
    if (n > 4) {
      std::size_t picked[4];  // earlier picks, ascending
      for (std::size_t d = 0; d < 4; ++d) {
        std::size_t v = static_cast<std::size_t>(rng.below(n - d));
        for (std::size_t j = 0; j < d; ++j) {
          if (picked[j] <= v) ++v;
        }
        sample[d] = v;
        std::size_t j = d;
        while (j > 0 && picked[j - 1] > v) {
          picked[j] = picked[j - 1];
          --j;
        }
        picked[j] = v;
      }
    }
    const Pt s4[4] = {src[sample[0]], src[sample[1]], src[sample[2]], src[sample[3]]};
    const Pt d4[4] = {dst[sample[0]], dst[sample[1]], dst[sample[2]], dst[sample[3]]};
    const HomographyOk fit = fitH(s4, d4);
    if (!fit.ok) continue;
    collectInliers(fit.h, src, dst, threshPx, w, hgt, cur);
    if (cur.size() > bestIn.size()) {
      best = fit.h;
      bestIn.swap(cur);
    }
  }
  if (bestIn.size() < 4) return {};

  std::vector<Pt> si, di;
  si.reserve(bestIn.size());
  di.reserve(bestIn.size());
  for (int i : bestIn) {
    si.push_back(src[static_cast<std::size_t>(i)]);
    di.push_back(dst[static_cast<std::size_t>(i)]);
  }
  const HomographyOk refit = fitH(si, di);
  if (refit.ok) {
    collectInliers(refit.h, src, dst, threshPx, w, hgt, cur);
    if (cur.size() >= bestIn.size()) {
      best = refit.h;
      bestIn.swap(cur);
    }
  }
  return {best, std::move(bestIn), true};
}

double adaptiveThreshPx(std::span<const Pt> src, std::span<const Pt> dst, int width, int height) {
  const double base = 0.015 * width;
  const HomographyOk fit = fitH(src, dst);
  if (!fit.ok) return base;
  std::vector<double> res = reprojErrPx(src, dst, fit.h, width, height);
  // Residuals that are not numbers (a point on the line at infinity) sort last.
  std::sort(res.begin(), res.end(), [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
  const double m = res[res.size() / 2];
  double t = 3 * m + 1;
  if (std::isnan(t)) return base;
  if (t < 2) t = 2;
  return base < t ? base : t;
}

Predictor fiducialPredictor(const PredictorMap& map) {
  HomographyOk fwd;
  if (map.mode == "camera" && map.cam.size() >= 4) {
    fwd = fitH(map.cam, map.proj);
  } else if (map.mode == "manual") {
    std::array<Pt, 4> srcCorners = map.manualSrc;
    bool allZero = true;
    for (const Pt& p : srcCorners) allZero = allZero && p.x == 0 && p.y == 0;
    if (allZero) srcCorners = {Pt{0, 0}, Pt{1, 0}, Pt{1, 1}, Pt{0, 1}};
    fwd = fitH(srcCorners, map.manual);
  }
  if (!fwd.ok) return {};
  const HomographyOk back = fwd.h.inv();
  if (!back.ok) return {};
  return {fwd.h, back.h, true};
}

}  // namespace lw
