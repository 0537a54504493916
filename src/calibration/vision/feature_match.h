// Descriptor matching (mutual nearest neighbour with a ratio test) and the homography consensus of the
// feature diagnostic. It keeps its own plain nine-number homography (the four-point fit solves through the
// base linear solver): the results are only a proposal, never a calibration.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "calibration/vision/vision_engine.h"
#include "base/error.h"

namespace lw {

// Row-major h0..h8: (x, y) -> ((h0 x + h1 y + h2) / w, (h3 x + h4 y + h5) / w), w = h6 x + h7 y + h8.
using PlainHomography = std::array<double, 9>;
inline constexpr PlainHomography kPlainIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct MatchPair {
  int Idx1 = 0;
  int Idx2 = 0;
  int Distance = 0;
  bool operator==(const MatchPair&) const = default;
};

struct PointXY {
  double x = 0, y = 0;
};

// Pairs A with B; ordered by Idx1; empty on refusal or cancellation. maxDist < 1 means 64; ratio <= 0
// means 0.8.
std::vector<MatchPair> nov10MatchDescriptors(const std::vector<FeatureDescriptor>& A,
                                             const std::vector<FeatureDescriptor>& B, int maxDist,
                                             const std::function<bool()>& cancel, double ratio);

// Four-point solution mapping src onto dst; the zero homography with the error on failure.
struct HomographySolve {
  PlainHomography H{};
  std::string err;  // empty: success
};
HomographySolve SolveHomographyDLT(const std::array<PointXY, 4>& src, const std::array<PointXY, 4>& dst);
// Least-squares solution over all pairs (smallest eigenvector).
HomographySolve solveHomographyDLTAllInliers(const std::vector<PointXY>& src, const std::vector<PointXY>& dst);

struct Projected {
  double u = 0, v = 0;
  bool ok = false;
};
Projected ProjectPoint(double x, double y, const PlainHomography& H);

struct MatchSolve {
  PlainHomography H = kPlainIdentity;
  int inliers = 0;
  std::string err;  // empty: success
};
// The homography mapping A's keypoints onto B's.
MatchSolve MatchAndSolveHomography(const DefaultVisionEngine* e, const std::vector<Keypoint>& KA,
                                   const std::vector<Keypoint>& KB, const std::vector<FeatureDescriptor>& DA,
                                   const std::vector<FeatureDescriptor>& DB);

}  // namespace lw
