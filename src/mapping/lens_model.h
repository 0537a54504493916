// The two-term radial lens model about the picture centre, on normalised camera points. A set of
// camera-projector pairs is expressed in the lens convention (k1, k2, aspect) of its map; these pure
// functions move points between the raw picture and the corrected convention.
#pragma once

#include <vector>

#include "base/point.h"
#include "project/project.h"

namespace lw {

// kAspect when it is above 0, finite and at most 10; otherwise 1.
double lensAspectOr1(double kAspect);
// Half the diagonal of a frame a units wide and 1 unit tall.
double lensRNorm(double a);
// Raw point to corrected point; unchanged when the radial factor would fall below 0.05.
Pt undistortPtA(double k1, double k2, double kAspect, Pt p);
// Corrected point to raw point (Newton's method on the scale); unchanged when k1 = k2 = 0 or at the centre.
Pt distortPtA(double k1, double k2, double kAspect, Pt p);
// The points corrected one by one; the same points when k1 = k2 = 0.
std::vector<Pt> undistortPolyA(const std::vector<Pt>& pts, double k1, double k2, double kAspect);
// lensAspectOr1 of the map's kAspect.
double mapLensAspect(const MapCfg& m);
// Whether a map with these terms carries a lens correction.
bool scanKHandoff(double k1, double k2);

// A lens convention: the terms under which a set of pairs' camera points were corrected.
struct LensTerms {
  double k1 = 0, k2 = 0, aspect = 0;
};
// The pairs re-expressed from one convention into another: each camera point distorted back to the raw
// picture under `from` (when it has terms), then undistorted under `to` (when it has terms); projector
// points unchanged. The list itself when both conventions are the same (aspects compared after
// lensAspectOr1).
const std::vector<Pair>& kRetargetPairsA(const std::vector<Pair>& pairs, LensTerms from, LensTerms to,
                                         std::vector<Pair>& storage);
std::vector<Pair> kRetargetPairsA(const std::vector<Pair>& pairs, LensTerms from, LensTerms to);

}  // namespace lw
