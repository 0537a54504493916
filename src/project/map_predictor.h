// The forward (camera to projector) and inverse homographies of a project's saved map.
#pragma once

#include "base/robust_homography.h"
#include "project/project.h"

namespace lw {

// Reads the map's mode, pairs and hand-set corners; see fiducialPredictor(const PredictorMap&).
Predictor fiducialPredictor(const MapCfg& map);

}  // namespace lw
