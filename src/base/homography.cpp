#include "base/homography.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace lw {

namespace {

bool allFinite(const Homography& h) {
  for (double v : h.m) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

Homography Homography::mul(const Homography& b) const {
  Homography r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i * 3 + j] = (*this)[i * 3 + 0] * b[0 * 3 + j] + (*this)[i * 3 + 1] * b[1 * 3 + j] +
                     (*this)[i * 3 + 2] * b[2 * 3 + j];
    }
  }
  return r;
}

HomographyOk Homography::inv() const {
  const auto& h = m;
  const double c0 = h[4] * h[8] - h[5] * h[7];
  const double c1 = -(h[3] * h[8] - h[5] * h[6]);
  const double c2 = h[3] * h[7] - h[4] * h[6];
  const double det = c2 * h[2] + (h[0] * c0 + h[1] * c1);
  // A determinant that is not a number fails like a tiny one.
  if (!(std::fabs(det) >= 1e-18)) return {};
  const double r = 1 / det;
  Homography out{{c0 * r, (h[2] * h[7] - h[1] * h[8]) * r, (h[1] * h[5] - h[2] * h[4]) * r,  //
                  c1 * r, (h[0] * h[8] - h[2] * h[6]) * r, (h[2] * h[3] - h[0] * h[5]) * r,  //
                  c2 * r, (h[1] * h[6] - h[0] * h[7]) * r, (h[0] * h[4] - h[1] * h[3]) * r}};
  if (!allFinite(out)) return {};
  return {out, true};
}

Pt Homography::apply(double x, double y) const {
  const double w = m[6] * x + m[7] * y + m[8];
  return {(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
}

PtOk Homography::applyOK(double x, double y) const {
  const double w = m[6] * x + m[7] * y + m[8];
  if (!(std::fabs(w) >= 1e-9)) return {};
  const double px = (m[0] * x + m[1] * y + m[2]) / w;
  const double py = (m[3] * x + m[4] * y + m[5]) / w;
  if (!std::isfinite(px) || !std::isfinite(py)) return {};
  return {px, py, true};
}

Homography Homography::normalized() const {
  const double r = 1 / m[8];
  Homography out;
  for (std::size_t i = 0; i < 9; ++i) out.m[i] = m[i] * r;
  return out;
}

bool solveAugmented(double* a, int n, double* x, double minPivot) {
  const int w = n + 1;
  auto at = [&](int r, int c) -> double& { return a[r * w + c]; };
  for (int p = 0; p < n; ++p) {
    int best = p;
    double bestMag = std::fabs(at(p, p));
    for (int r = p + 1; r < n; ++r) {
      const double mag = std::fabs(at(r, p));
      if (mag > bestMag) {
        best = r;
        bestMag = mag;
      }
    }
    if (!(bestMag >= minPivot)) return false;
    if (best != p) {
      for (int g = 0; g <= n; ++g) std::swap(at(best, g), at(p, g));
    }
    for (int c = p + 1; c < n; ++c) {
      const double f = at(c, p) / at(p, p);
      for (int g = p; g <= n; ++g) at(c, g) = at(c, g) - f * at(p, g);
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = at(i, n);
    for (int k = i + 1; k < n; ++k) s = s - at(i, k) * x[k];
    x[i] = s / at(i, i);
    if (!std::isfinite(x[i])) return false;
  }
  return true;
}

std::optional<std::vector<double>> solveN(const std::vector<std::vector<double>>& a, std::span<const double> b) {
  const std::size_t n = b.size();
  if (a.size() != n) return std::nullopt;
  for (const auto& row : a) {
    if (row.size() != n) return std::nullopt;
  }
  if (n == 0) return std::vector<double>{};
  std::vector<double> aug(n * (n + 1));
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t k = 0; k < n; ++k) aug[j * (n + 1) + k] = a[j][k];
    aug[j * (n + 1) + n] = b[j];
  }
  std::vector<double> x(n);
  if (!solveAugmented(aug.data(), static_cast<int>(n), x.data())) return std::nullopt;
  return x;
}

Homography normT(std::span<const Pt> pts) {
  if (pts.empty()) return Homography::identity();
  const double n = static_cast<double>(pts.size());
  double sx = 0, sy = 0;
  for (const Pt& p : pts) {
    sx += p.x;
    sy += p.y;
  }
  const double mx = sx / n, my = sy / n;
  double sd = 0;
  for (const Pt& p : pts) {
    const double dx = p.x - mx, dy = p.y - my;
    sd += std::sqrt(dx * dx + dy * dy);
  }
  const double d = sd / n;
  const double s = d > 1e-12 ? std::sqrt(2.0) / d : 1;
  return Homography{{s, 0, -s * mx, 0, s, -s * my, 0, 0, 1}};
}

bool spreadOK(std::span<const Pt> pts) {
  if (pts.size() < 4) return false;
  const double n = static_cast<double>(pts.size());
  double sx = 0, sy = 0;
  for (const Pt& p : pts) {
    sx += p.x;
    sy += p.y;
  }
  const double mx = sx / n, my = sy / n;
  double sxx = 0, syy = 0, sxy = 0;
  for (const Pt& p : pts) {
    const double dx = p.x - mx, dy = p.y - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  const double root = std::sqrt(4 * sxy * sxy + (sxx - syy) * (sxx - syy));
  const double lmax = (sxx + syy + root) / 2;
  const double lmin = (sxx + syy - root) / 2;
  if (!(lmax >= 1e-10)) return false;
  return lmin >= 1e-4 * lmax;
}

HomographyOk fitH(std::span<const Pt> src, std::span<const Pt> dst, std::span<const double> weights) {
  const std::size_t n = src.size();
  if (n < 4 || dst.size() != n) return {};
  if (!weights.empty() && weights.size() < n) return {};
  if (!spreadOK(src) || !spreadOK(dst)) return {};
  const Homography ts = normT(src);
  const Homography td = normT(dst);

  // Normal equations of the eight unknowns h0..h7, augmented with the right-hand side.
  std::array<double, 8 * 9> mv{};
  auto M = [&](int k, int l) -> double& { return mv[static_cast<std::size_t>(k * 9 + l)]; };
  for (std::size_t i = 0; i < n; ++i) {
    const Pt p = ts.apply(src[i].x, src[i].y);
    const Pt q = td.apply(dst[i].x, dst[i].y);
    const double w = weights.empty() ? 1.0 : weights[i];
    const double r0[8] = {p.x, p.y, 1, 0, 0, 0, -q.x * p.x, -q.x * p.y};
    const double r1[8] = {0, 0, 0, p.x, p.y, 1, -q.y * p.x, -q.y * p.y};
    for (const auto& [r, rhs] : {std::pair{r0, q.x}, std::pair{r1, q.y}}) {
      for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) M(k, l) += w * r[k] * r[l];
        M(k, 8) += w * r[k] * rhs;
      }
    }
  }
  for (int k = 0; k < 8; ++k) M(k, k) += 1e-9;
  double h[8];
  if (!solveAugmented(mv.data(), 8, h)) return {};
  const Homography hn{{h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], 1}};
  const auto [tdInv, invOk] = td.inv();
  if (!invOk) return {};
  const Homography out = tdInv.mul(hn.mul(ts)).normalized();
  if (!allFinite(out)) return {};
  return {out, true};
}

HomographyOk localH(std::span<const Pt> src, std::span<const Pt> dst, double cx, double cy, double sigma) {
  std::vector<double> w(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    const double dx = src[i].x - cx, dy = src[i].y - cy;
    w[i] = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)) + 0.02;
  }
  return fitH(src, dst, w);
}

std::vector<double> reprojErr(std::span<const Pt> src, std::span<const Pt> dst, const Homography& h) {
  if (src.size() != dst.size()) return {};
  std::vector<double> out(src.size());
  for (std::size_t i = 0; i < src.size(); ++i) {
    const Pt p = h.apply(src[i].x, src[i].y);
    const double dx = p.x - dst[i].x, dy = p.y - dst[i].y;
    out[i] = std::sqrt(dx * dx + dy * dy);
  }
  return out;
}

bool saneQuad(const Homography& h) {
  static constexpr Pt corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  PtOk q[4];
  for (int i = 0; i < 4; ++i) {
    q[i] = h.applyOK(corners[i].x, corners[i].y);
    if (!q[i].ok) return false;
  }
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    const PtOk& a = q[i];
    const PtOk& b = q[(i + 1) % 4];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum > 1e-4;
}

}  // namespace lw
