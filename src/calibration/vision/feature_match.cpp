#include "calibration/vision/feature_match.h"

#include <cmath>
#include <random>

#include "base/homography.h"

namespace lw {
namespace {

bool allFinite(const PlainHomography& H) {
  for (double v : H) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

using M3 = std::array<double, 9>;

M3 mul3(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a[i * 3 + k] * b[k * 3 + j];
      r[i * 3 + j] = s;
    }
  }
  return r;
}

// Q^-1 * Hn * P for source normalisation (cx, cy, s) and target (cx2, cy2, s2).
M3 denormalize(const M3& hn, double cx, double cy, double s, double cx2, double cy2, double s2) {
  const M3 P = {s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1};
  const M3 Qi = {1 / s2, 0, cx2, 0, 1 / s2, cy2, 0, 0, 1};
  return mul3(Qi, mul3(hn, P));
}

void dltRows(double x, double y, double u, double v, double a[9], double b[9]) {
  const double ra[9] = {-x, -y, -1, 0, 0, 0, u * x, u * y, u};
  const double rb[9] = {0, 0, 0, -x, -y, -1, v * x, v * y, v};
  for (int i = 0; i < 9; ++i) a[i] = ra[i], b[i] = rb[i];
}

}  // namespace

std::vector<MatchPair> nov10MatchDescriptors(const std::vector<FeatureDescriptor>& A,
                                             const std::vector<FeatureDescriptor>& B, int maxDist,
                                             const std::function<bool()>& cancel, double ratio) {
  const std::size_t nA = A.size(), nB = B.size();
  if (nA > kVisionMaxFeatures || nB > kVisionMaxFeatures || nA == 0 || nB == 0) return {};
  if (maxDist < 1) maxDist = 64;
  if (!(ratio > 0)) ratio = 0.8;
  auto stop = [&] { return cancel && cancel(); };
  std::vector<int> fwd(nA, -1), fwdDist(nA, 0), bwd(nB, -1);
  for (std::size_t i = 0; i < nA; ++i) {
    if (stop()) return {};
    int best = 257, second = 257, bestIdx = -1;
    for (std::size_t j = 0; j < nB; ++j) {
      if (stop()) return {};
      const int d = HammingDistance256(A[i], B[j]);
      if (d < best) {
        second = best;
        best = d;
        bestIdx = static_cast<int>(j);
      } else if (d < second) {
        second = d;
      }
    }
    if (best <= maxDist && (second == 0 || static_cast<double>(best) <= static_cast<double>(second) * ratio)) {
      fwd[i] = bestIdx;
      fwdDist[i] = best;
    }
  }
  for (std::size_t j = 0; j < nB; ++j) {
    if (stop()) return {};
    int best = 257, bestIdx = -1;
    for (std::size_t k = 0; k < nA; ++k) {
      if (stop()) return {};
      const int d = HammingDistance256(B[j], A[k]);
      if (d < best) {
        best = d;
        bestIdx = static_cast<int>(k);
      } else if (d == best && fwd[k] == static_cast<int>(j) &&
                 (bestIdx == -1 || fwd[static_cast<std::size_t>(bestIdx)] != static_cast<int>(j))) {
        bestIdx = static_cast<int>(k);
      }
    }
    bwd[j] = bestIdx;
  }
  std::vector<MatchPair> out;
  for (std::size_t i = 0; i < nA; ++i) {
    if (stop()) return {};
    const int j = fwd[i];
    if (j >= 0 && bwd[static_cast<std::size_t>(j)] == static_cast<int>(i)) {
      out.push_back({static_cast<int>(i), j, fwdDist[i]});
    }
  }
  return out;
}

HomographySolve SolveHomographyDLT(const std::array<PointXY, 4>& src, const std::array<PointXY, 4>& dst) {
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(src[i].x) || !std::isfinite(src[i].y) || !std::isfinite(dst[i].x) ||
        !std::isfinite(dst[i].y)) {
      return {{}, "nonfinite homography points"};
    }
  }
  auto norm = [](const std::array<PointXY, 4>& p, double& cx, double& cy, double& sum) {
    cx = (p[0].x + p[1].x + p[2].x + p[3].x) / 4;
    cy = (p[0].y + p[1].y + p[2].y + p[3].y) / 4;
    sum = 0;
    for (const auto& q : p) sum += std::hypot(q.x - cx, q.y - cy);
  };
  double cx, cy, sa, cx2, cy2, sb;
  norm(src, cx, cy, sa);
  norm(dst, cx2, cy2, sb);
  if (sa < 1e-7 || sb < 1e-7) return {{}, "degenerate points for homography"};
  const double s = 5.656854249492381 / sa, s2 = 5.656854249492381 / sb;
  double A[8][9];
  for (int i = 0; i < 4; ++i) {
    dltRows((src[i].x - cx) * s, (src[i].y - cy) * s, (dst[i].x - cx2) * s2, (dst[i].y - cy2) * s2, A[2 * i],
            A[2 * i + 1]);
  }
  // Right-hand side: the negated ninth column.
  for (auto& row : A) row[8] = -row[8];
  M3 hn{};
  if (!solveAugmented(&A[0][0], 8, hn.data(), 1e-9)) return {{}, "singular matrix in homography solver"};
  hn[8] = 1;
  M3 H = denormalize(hn, cx, cy, s, cx2, cy2, s2);
  if (std::fabs(H[8]) > 1e-9) {
    const double inv = 1 / H[8];
    for (double& v : H) v *= inv;
  }
  if (!allFinite(H)) return {{}, "nonfinite homography solution"};
  return {H, ""};
}

Projected ProjectPoint(double x, double y, const PlainHomography& H) {
  if (!std::isfinite(x) || !std::isfinite(y) || !allFinite(H)) return {};
  const double w = H[6] * x + H[7] * y + H[8];
  if (!std::isfinite(w) || std::fabs(w) < 1e-9) return {};
  const double iw = 1 / w;
  const double u = (H[0] * x + H[1] * y + H[2]) * iw, v = (H[3] * x + H[4] * y + H[5]) * iw;
  if (!std::isfinite(u) || !std::isfinite(v)) return {};
  return {u, v, true};
}

HomographySolve solveHomographyDLTAllInliers(const std::vector<PointXY>& src, const std::vector<PointXY>& dst) {
  const std::size_t n = src.size();
  if (n != dst.size() || n < 4) return {{}, "need at least 4 correspondences"};
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(src[i].x) || !std::isfinite(src[i].y) || !std::isfinite(dst[i].x) ||
        !std::isfinite(dst[i].y)) {
      return {{}, "nonfinite point in DLT refinement"};
    }
  }
  auto centre = [n](const std::vector<PointXY>& p, double& cx, double& cy, double& sum) {
    cx = 0, cy = 0;
    for (const auto& q : p) cx += q.x, cy += q.y;
    cx /= static_cast<double>(n);
    cy /= static_cast<double>(n);
    sum = 0;
    for (const auto& q : p) sum += std::hypot(q.x - cx, q.y - cy);
  };
  double cx, cy, sa, cx2, cy2, sb;
  centre(src, cx, cy, sa);
  centre(dst, cx2, cy2, sb);
  if (!(sa >= 1e-7) || !(sb >= 1e-7)) return {{}, "degenerate inlier spread"};
  const double s = static_cast<double>(n) * std::sqrt(2.0) / sa, s2 = static_cast<double>(n) * std::sqrt(2.0) / sb;
  double M[9][9] = {};
  for (std::size_t i = 0; i < n; ++i) {
    double a[9], b[9];
    dltRows((src[i].x - cx) * s, (src[i].y - cy) * s, (dst[i].x - cx2) * s2, (dst[i].y - cy2) * s2, a, b);
    for (int r = 0; r < 9; ++r) {
      for (int c = r; c < 9; ++c) M[r][c] += a[r] * a[c] + b[r] * b[c];
    }
  }
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < r; ++c) M[r][c] = M[c][r];
  }
  double V[9][9] = {};
  for (int i = 0; i < 9; ++i) V[i][i] = 1;
  for (int it = 0; it < 1296; ++it) {
    int p = 0, q = 1;
    double big = -1;
    for (int i = 0; i < 9; ++i) {
      for (int j = i + 1; j < 9; ++j) {
        if (std::fabs(M[i][j]) > big) big = std::fabs(M[i][j]), p = i, q = j;
      }
    }
    if (big < 1e-13) break;
    const double theta = (M[q][q] - M[p][p]) / (2 * M[p][q]);
    const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
    const double c = 1 / std::sqrt(t * t + 1), sn = t * c;
    for (int m = 0; m < 9; ++m) {
      if (m == p || m == q) continue;
      const double mp = M[m][p], mq = M[m][q];
      M[m][p] = M[p][m] = c * mp - sn * mq;
      M[m][q] = M[q][m] = sn * mp + c * mq;
    }
    const double pp = M[p][p], qq = M[q][q], pq = M[p][q];
    M[p][p] = c * c * pp - 2 * c * sn * pq + sn * sn * qq;
    M[q][q] = sn * sn * pp + 2 * c * sn * pq + c * c * qq;
    M[p][q] = M[q][p] = 0;
    for (int m = 0; m < 9; ++m) {
      const double vp = V[m][p], vq = V[m][q];
      V[m][p] = c * vp - sn * vq;
      V[m][q] = sn * vp + c * vq;
    }
  }
  int small = 0;
  for (int i = 1; i < 9; ++i) {
    if (M[i][i] < M[small][small]) small = i;
  }
  M3 hn{};
  for (int i = 0; i < 9; ++i) hn[i] = V[i][small];
  M3 H = denormalize(hn, cx, cy, s, cx2, cy2, s2);
  if (!(std::fabs(H[8]) > 1e-11)) return {{}, "degenerate homography H[8]"};
  const double inv = 1 / H[8];
  for (double& v : H) v *= inv;
  if (!allFinite(H)) return {{}, "nonfinite refined homography"};
  return {H, ""};
}

MatchSolve MatchAndSolveHomography(const DefaultVisionEngine* e, const std::vector<Keypoint>& KA,
                                   const std::vector<Keypoint>& KB, const std::vector<FeatureDescriptor>& DA,
                                   const std::vector<FeatureDescriptor>& DB) {
  if (KA.size() != DA.size() || KB.size() != DB.size()) return {kPlainIdentity, 0, "keypoint/descriptor length mismatch"};
  for (const auto* K : {&KA, &KB}) {
    for (const Keypoint& k : *K) {
      if (!std::isfinite(k.X) || !std::isfinite(k.Y)) return {kPlainIdentity, 0, "nonfinite keypoint"};
    }
  }
  if (!e || e->canceled() || DA.size() > kVisionMaxFeatures || DB.size() > kVisionMaxFeatures) {
    return {kPlainIdentity, 0, "feature budget exceeded or canceled"};
  }
  const std::vector<MatchPair> matches = nov10MatchDescriptors(DA, DB, 64, e->cancel, 0.8);
  if (matches.size() < 4) return {kPlainIdentity, 0, "insufficient feature matches (<4)"};

  std::mt19937_64 rng(42);
  const int N = e->ransacIter < 1 ? 200 : e->ransacIter;
  const double T = e->inlierThresh * e->inlierThresh;
  const std::size_t nm = matches.size();
  std::uniform_int_distribution<std::size_t> pick(0, nm - 1);
  int bestCount = 0;
  PlainHomography bestH = kPlainIdentity;
  std::vector<std::size_t> bestSet;
  auto pointA = [&](const MatchPair& m) {
    const Keypoint& k = KA[static_cast<std::size_t>(m.Idx1)];
    return PointXY{k.X, k.Y};
  };
  auto pointB = [&](const MatchPair& m) {
    const Keypoint& k = KB[static_cast<std::size_t>(m.Idx2)];
    return PointXY{k.X, k.Y};
  };
  auto countInliers = [&](const PlainHomography& H, std::vector<std::size_t>* set) {
    int count = 0;
    for (std::size_t i = 0; i < nm; ++i) {
      const PointXY a = pointA(matches[i]), b = pointB(matches[i]);
      const Projected p = ProjectPoint(a.x, a.y, H);
      if (!p.ok) continue;
      const double dx = p.u - b.x, dy = p.v - b.y;
      if (dx * dx + dy * dy <= T) {
        ++count;
        if (set) set->push_back(i);
      }
    }
    return count;
  };
  for (int it = 0; it < N; ++it) {
    if (e->canceled()) return {kPlainIdentity, 0, "analysis canceled"};
    std::array<std::size_t, 4> idx{};
    for (int k = 0; k < 4; ++k) {
      bool again = true;
      while (again) {
        idx[k] = pick(rng);
        again = false;
        for (int j = 0; j < k; ++j) again = again || idx[j] == idx[k];
      }
    }
    std::array<PointXY, 4> src{}, dst{};
    for (int k = 0; k < 4; ++k) src[k] = pointA(matches[idx[k]]), dst[k] = pointB(matches[idx[k]]);
    bool degenerate = false;
    for (int l = 0; l < 4 && !degenerate; ++l) {
      const PointXY a = src[l], b = src[(l + 1) % 4], c = src[(l + 2) % 4];
      degenerate = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) < 1e-4;
    }
    if (degenerate) continue;
    const HomographySolve sol = SolveHomographyDLT(src, dst);
    if (!sol.err.empty()) continue;
    std::vector<std::size_t> set;
    const int count = countInliers(sol.H, &set);
    if (count > bestCount) {
      bestCount = count;
      bestH = sol.H;
      bestSet = std::move(set);
    }
    if (static_cast<double>(count) / static_cast<double>(nm) > 0.9) break;
  }
  if (bestCount < 4) return {bestH, bestCount, "failed to find reliable homography consensus (<4 inliers)"};
  std::vector<PointXY> src, dst;
  for (std::size_t i : bestSet) src.push_back(pointA(matches[i])), dst.push_back(pointB(matches[i]));
  const HomographySolve refit = solveHomographyDLTAllInliers(src, dst);
  if (refit.err.empty()) {
    const int count = countInliers(refit.H, nullptr);
    if (count >= bestCount) {
      bestH = refit.H;
      bestCount = count;
    }
  }
  return {bestH, bestCount, ""};
}

}  // namespace lw
