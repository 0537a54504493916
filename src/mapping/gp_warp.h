// The Gaussian-process residual warp: one global homography from camera to projector points plus a
// kernel-ridge correction of what it leaves, anchored at knots (a subsample of the pairs). Immutable once
// fitted, so any number of threads may apply and invert it at once. The warp knows no lens terms: it works
// in whatever camera space its pairs are given in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/homography.h"
#include "project/project.h"

namespace lw {

struct gpKnot {
  double x = 0, y = 0;    // the knot's camera point
  double wx = 0, wy = 0;  // its kernel weights for the x and y correction
};

struct gpWarp {
  Homography h = Homography::identity();  // camera to projector, normalised
  double sigma = 0.15;                    // kernel width, camera units
  std::vector<gpKnot> knots;

  // h applied to (x, y) without a guard, plus the kernel-weighted sums of the knots' weights. ok says
  // whether both components are finite.
  PtOk apply(double x, double y) const;
  // The camera point that apply carries to the projector point (u, v): fixed-point iteration from the
  // inverse homography (at most 30 updates, done below 1e-9, or below 1e-6 after the last update); not ok
  // with (0, 0) when h is singular, a step leaves the finite range or the iteration does not converge.
  PtOk inv(double u, double v) const;
};

// None for lists of different lengths, fewer than 12 pairs, maxKnots below 12, a coordinate that is not
// finite, a failed homography or a singular kernel system. Every k-th pair is a knot, k = n / maxKnots (integer division) when maxKnots < n.
std::shared_ptr<const gpWarp> fitGPWarp(const std::vector<Pt>& cam, const std::vector<Pt>& proj, int maxKnots,
                                        double sigma, double lambda);

struct gpHoldout {
  std::int64_t n = 0;  // held-out pairs evaluated
  double rms = 0, max = 0;  // projector pixels
};
// Every fifth pair (0, 5, 10, ...) held out, the rest fitted (200 knots, lambda 1e-4); zeros when no warp
// could be fitted or nothing was held out.
gpHoldout gpHoldoutEval(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma);

// The warp-corrected homography of a surface; not ok when no warp can be fitted.
HomographyOk warpSurfaceH(const MapCfg& m, const Surface& s, const std::vector<Pt>& cam, const std::vector<Pt>& proj);

}  // namespace lw
