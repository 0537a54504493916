// The projector-to-camera table derived from a map's dense table. Stand-in until the dense calibration
// subsystem lands: no dense table is ever loaded, so the regular calibration lookup is used.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/project.h"
#include "mapping/scan_inverse.h"

namespace lw {

std::shared_ptr<const scanInverse> zeziInverseFor(const MapCfg& m, const std::vector<Surface>& surfaces,
                                                  std::int64_t sceneW, std::int64_t sceneH);

}  // namespace lw
