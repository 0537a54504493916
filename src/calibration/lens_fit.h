// Fitting the radial lens terms k1, k2 (see mapping/lens_model.h) to correspondences between raw camera
// points and a flat target (projector points of a calibration, or board corners in several views), and
// the cross-validated decision whether the fitted terms are real: they count only when they predict
// left-out points more than 10% better than the plain homography. Every candidate (k1, k2) is judged by a
// homography refitted linearly on the corrected points. Nothing here logs or keeps state; every failure is
// an ok flag of false with zero terms.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/homography.h"
#include "project/project.h"

namespace lw {

// k1 and k2 are never tried outside plus or minus this.
inline constexpr double kLensBox = 0.9;

struct LensRMS {
  bool ok = false;
  double rms = 0;  // +infinity when not ok
  Homography h = Homography::zero();
};
// The RMS of the points mapped through the homography fitted on the points corrected under (k1, k2);
// points that do not map are skipped.
LensRMS k1k2RMSA(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double k1, double k2, double kAspect);

struct LensResid {
  std::vector<double> r;  // x and y differences, point by point
  bool ok = false;
  Homography h = Homography::zero();
};
// As k1k2RMSA, but the whole vector fails when any single point does not map.
LensResid lensResid(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double kAspect, double k1, double k2);
double sumSq(const std::vector<double>& v);

struct LensFit {
  bool ok = false;
  double k1 = 0, k2 = 0;
  double rms0 = 0, rms = 0;  // at (0, 0) and at the result
  Homography h = Homography::zero();
};
// Shrinking pattern search (steps 0.4, 0.1, 0.025, 0.00625) and a Levenberg-Marquardt polish. Fails with
// fewer than 8 points or lists of different lengths. Without fitK2, k2 stays 0.
LensFit fitK1K2A(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, bool fitK2, double kAspect);
LensFit lensLMPolish(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, bool fitK2, double kAspect, double k1,
                     double k2);

// A residual function of (k1, k2): the vector and whether it could be computed.
using LensResidFn = std::function<std::pair<std::vector<double>, bool>(double k1, double k2)>;
struct LensLM {
  bool ok = false;
  double k1 = 0, k2 = 0;
  double cost = 0;  // sum of squared residuals
};
LensLM lensLMPolishFn(const LensResidFn& fn, bool fitK2, double k1, double k2);

// RMS of the held-out points (corrected when k1 or k2 is not 0) through h; +infinity when none maps.
double holdoutRMSA(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double k1, double k2, double kAspect,
                   const Homography& h);

struct LensHoldout {
  bool ok = false;
  double plain = 0, lens = 0;
};
LensHoldout k1k2HoldoutA(const std::vector<Pt>& trainCam, const std::vector<Pt>& trainTgt,
                         const std::vector<Pt>& holdCam, const std::vector<Pt>& holdTgt, double k1, double k2,
                         double kAspect);

struct LensDecision {
  bool ok = false;
  double k1 = 0, k2 = 0;
  double plainCV = 0, lensCV = 0;  // cross-validated errors, target units
};
// Five folds (point j held out in fold j mod 5); k2 is fitted from 16 points on.
LensDecision k1k2CVA(const std::vector<Pt>& cam, const std::vector<Pt>& tgt, double kAspect);
// k1k2CVA of the pairs' camera and projector points; fails below 10 pairs.
LensDecision k1k2MeasuredA(const std::vector<Pair>& pairs, double kAspect);

// One board view: camera points and the matching board points.
struct lensView {
  std::vector<Pt> Src, Dst;
};
std::pair<std::vector<double>, bool> lensViewsResid(const std::vector<lensView>& views, double kAspect, double k1,
                                                    double k2);
std::int64_t lensViewsN(const std::vector<lensView>& views);
LensFit fitK1K2Views(const std::vector<lensView>& views, bool fitK2, double kAspect);
// Views of at least 8 points with as many board points take part; at least 20 points in all.
LensDecision k1k2ViewsCV(const std::vector<lensView>& views, double kAspect);

}  // namespace lw
