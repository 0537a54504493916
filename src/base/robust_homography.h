// Outlier-resistant homography fitting with residuals in target pixels, a data-driven inlier threshold,
// and the forward/inverse predictor built from a saved projector map. Pure and deterministic: the same
// input always gives the same answer, on any thread.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "base/homography.h"

namespace lw {

// One residual per pair in target pixels: target points are normalised to 0..1 and the differences are
// scaled by the target width and height. Empty when the lists differ in length.
std::vector<double> reprojErrPx(std::span<const Pt> src, std::span<const Pt> dst, const Homography& h, int width,
                                int height);

struct RansacFit {
  Homography h = Homography::identity();
  std::vector<int> inliers;  // ascending indices into the pair lists
  bool ok = false;
};

// Deterministic RANSAC: `iterations` four-pair samples from a fixed-seed generator (exactly one sample,
// pairs 0..3, when there are four pairs), a pair is an inlier when its pixel residual is strictly below
// `threshPx`, the first sample with the most inliers wins and is refitted on its inliers (the refit
// replaces it when it keeps at least as many). (identity, no inliers, false) for fewer than four pairs,
// lists of different lengths or fewer than four inliers.
RansacFit ransacHPx(std::span<const Pt> src, std::span<const Pt> dst, int iterations, double threshPx, int width,
                    int height);

// An inlier threshold from the data: min(0.015·width, max(2, 3·median residual + 1)) of a direct fit to all
// pairs; 0.015·width when that fit fails.
double adaptiveThreshPx(std::span<const Pt> src, std::span<const Pt> dst, int width, int height);

// What the predictor reads of a saved projector map: its mode, the measured pairs (camera point to
// projector point, in pair order) and the four hand-set corners with their four source corners (all
// zero: the unit square's corners).
struct PredictorMap {
  std::string_view mode;
  std::span<const Pt> cam;
  std::span<const Pt> proj;
  std::array<Pt, 4> manual{};
  std::array<Pt, 4> manualSrc{};
};

struct Predictor {
  Homography forward;  // camera to projector
  Homography inverse;  // projector to camera
  bool ok = false;
};

// For mode "camera" with at least four pairs, the fit of the pairs; for mode "manual", the fit of the
// source corners onto the hand-set corners; and its inverse. Two zero matrices and false otherwise, or when
// the fit or the inversion fails.
Predictor fiducialPredictor(const PredictorMap& map);

}  // namespace lw
