// The plane-to-plane projective mapping shared by calibration, rendering and 3D code, the dense linear
// solver shared with other least-squares code, and the direct fit of a homography to point pairs.
// Everything here is pure 64-bit arithmetic: nothing logs, nothing throws, and every failure is a false
// flag (or a missing list) beside a neutral value (the identity, or the point (0, 0)).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/point.h"

namespace lw {

struct HomographyOk;

// A 3 x 3 matrix in row order: h0 h1 h2 / h3 h4 h5 / h6 h7 h8. A plain value; the default value is the
// all-zero matrix (which is what the map predictor hands back on failure), not the identity.
struct Homography {
  std::array<double, 9> m{};

  static constexpr Homography identity() { return Homography{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
  static constexpr Homography zero() { return Homography{}; }

  double& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
  double operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
  bool operator==(const Homography&) const = default;

  // this·b: applying the product equals applying b first, then this.
  Homography mul(const Homography& b) const;
  // (inverse, true), or (identity, false) when |det| < 1e-18. The inverse is not rescaled.
  HomographyOk inv() const;
  // (h0·x + h1·y + h2) / w, (h3·x + h4·y + h5) / w with w = h6·x + h7·y + h8; no guard.
  Pt apply(double x, double y) const;
  // As apply, but (0, 0, false) when |w| < 1e-9 or the result is not finite.
  PtOk applyOK(double x, double y) const;
  // Every element times 1 / h8 (so h8 becomes 1); no guard against h8 = 0.
  Homography normalized() const;
};

// The name the rest of the program uses; H alone is too easily hidden by height fields.
using H = Homography;

// A homography with a success flag; on failure h is the identity.
struct HomographyOk {
  Homography h = Homography::identity();
  bool ok = false;
};

// The small linear solver: Gaussian elimination with partial pivoting on an n x (n+1) augmented matrix
// stored row after row (overwritten). Writes the solution into x; false when a pivot is below minPivot in
// magnitude (or not a number) or the solution is not finite.
bool solveAugmented(double* a, int n, double* x, double minPivot = 1e-14);

// Solves A·x = b (A given as n rows of n numbers, n = b.size()) by Gaussian elimination with partial
// pivoting; no value when a pivot is below 1e-14 in magnitude or A is not n x n. A is not modified.
std::optional<std::vector<double>> solveN(const std::vector<std::vector<double>>& a, std::span<const double> b);

// The normalising similarity of a point list: centroid to the origin, mean distance to sqrt(2).
Homography normT(std::span<const Pt> pts);

// Whether at least four points are spread enough to fit: not all on one spot, not on or near one line.
bool spreadOK(std::span<const Pt> pts);

// The normalised direct fit of a homography mapping src[i] to dst[i], h8 fixed to 1, optionally weighted
// (an empty weights span means unweighted). (identity, false) for fewer than four pairs, lists of different
// lengths, too few weights, points that are not spread, a singular system or a non-finite result.
HomographyOk fitH(std::span<const Pt> src, std::span<const Pt> dst, std::span<const double> weights = {});

// fitH weighted towards pairs whose source lies near (cx, cy): exp(-d²/(2σ²)) + 0.02.
HomographyOk localH(std::span<const Pt> src, std::span<const Pt> dst, double cx, double cy, double sigma);

// One distance per pair between h applied to src[i] and dst[i], in dst units; empty when the lists differ
// in length.
std::vector<double> reprojErr(std::span<const Pt> src, std::span<const Pt> dst, const Homography& h);

// Whether h maps the unit square (0,0) (1,0) (1,1) (0,1) to a usable quad: all corners finite and twice
// the signed area above 1e-4 (rejects tiny, folded and mirrored quads).
bool saneQuad(const Homography& h);

}  // namespace lw
