#include "project/map_predictor.h"

#include <vector>

namespace lw {

namespace {

Pt toPt(const Point& p) { return {p[0], p[1]}; }

}  // namespace

Predictor fiducialPredictor(const MapCfg& map) {
  std::vector<Pt> cam, proj;
  if (map.pairs) {
    cam.reserve(map.pairs->size());
    proj.reserve(map.pairs->size());
    for (const Pair& pr : *map.pairs) {
      cam.push_back(toPt(pr.c));
      proj.push_back(toPt(pr.p));
    }
  }
  PredictorMap in{map.mode, cam, proj, {}, {}};
  for (std::size_t i = 0; i < 4; ++i) {
    in.manual[i] = toPt(map.manual[i]);
    in.manualSrc[i] = toPt(map.manualSrc[i]);
  }
  return fiducialPredictor(in);
}

}  // namespace lw
