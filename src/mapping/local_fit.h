// Local homographies around a camera point with outlier trimming, and the hold-out error of such local
// fits over a pair list with probes on a seam between planes counted apart. Pure computations: no locks,
// no files, no messages.
#pragma once

#include <cstdint>
#include <vector>

#include "base/homography.h"
#include "project/project.h"

namespace lw {

// localH around (cx, cy); with at least 12 pairs the pairs whose residual exceeds 3 x median + 0.002 are
// dropped and the rest refitted (kept when at least 8 remain and the refit succeeds). Not ok only when the
// first local fit fails.
HomographyOk trimmedLocalH(const std::vector<Pt>& cam, const std::vector<Pt>& proj, double cx, double cy,
                           double sigma);

// Whether one local homography fails to describe the probe's neighbourhood: over the training pairs within
// 1.5 sigma of the centre, the median error (projector pixels) exceeds 8; never with fewer than 6 errors.
bool seamyLocalFit(const std::vector<Pt>& cam, const std::vector<Pt>& proj, std::int64_t projW, std::int64_t projH,
                   double sigma, const Homography& h, Pt centre);

struct localHoldout {
  std::int64_t n = 0;      // interior probes evaluated
  std::int64_t seams = 0;  // probes on a seam, left out of the errors
  double rms = 0, max = 0; // projector pixels
};
// Even-numbered pairs train, odd-numbered ones are probes; zeros with fewer than 8 training pairs or 4
// probes.
localHoldout localHoldoutEval(const std::vector<Pair>& pairs, std::int64_t projW, std::int64_t projH, double sigma);

}  // namespace lw
