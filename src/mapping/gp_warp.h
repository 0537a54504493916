// The Gaussian-process residual warp over a global homography and its inverse, as the renderer uses them.
// Stand-in until the calibration support subsystem lands: the warp record and its point operations are
// here, but no verdict adopts a warp and no warp-corrected surface homography is fitted, so maps use their
// local or global fits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/homography.h"
#include "project/project.h"

namespace lw {

struct gpKnot {
  double x = 0, y = 0, wx = 0, wy = 0;
};

struct gpWarp {
  Homography h = Homography::identity();  // photo to projector, normalised
  double sigma = 0.15;
  std::vector<gpKnot> knots;

  // h applied to (x, y) plus the knots' Gaussian-weighted residuals.
  PtOk apply(double x, double y) const;
  // The photo point that apply carries to the frame point (x, y): fixed-point iteration from the inverse
  // homography (at most 30 rounds, converged below 1e-9); not ok when h is singular or it diverges.
  PtOk inv(double x, double y) const;
};

// The inverse of a warp for one frame size. The stand-in computes every lookup directly.
struct gpInvTable {
  std::shared_ptr<const gpWarp> warp;
  std::int64_t W = 0, H = 0;
  PtOk at(double x, double y) const { return warp ? warp->inv(x, y) : PtOk{}; }
};

struct gpVerdict {
  std::string key;
  std::shared_ptr<const gpWarp> warp;
  double warpRms = 0, localRms = 0;
  std::int64_t warpHeld = 0, localHeld = 0;
  bool adopted = false;
};

struct gpVerdictFor {
  gpVerdict verdict;
  bool fresh = false;  // computed by this call
};

// The cached verdict for these pairs, projector size and width.
gpVerdictFor gpWarpFor(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma);

// The cached inverse table of a warp for one frame size.
std::shared_ptr<const gpInvTable> gpInvTableFor(const std::string& key, std::shared_ptr<const gpWarp> warp,
                                                std::int64_t w, std::int64_t h);

// The warp-corrected homography of a surface; not ok when no warp can be fitted.
HomographyOk warpSurfaceH(const MapCfg& m, const Surface& s, const std::vector<Pt>& cam, const std::vector<Pt>& proj);

}  // namespace lw
