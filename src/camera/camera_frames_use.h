// Three consumers of the latest-frame slot that many features share: the mean of fresh grey frames taken
// after the projected pattern settled, the colour snapshot saved as a PNG, and (in the application) the
// user's camera test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

// No frame could be collected and either no session runs or a guarded calibration run is active; the
// calibration guard tells it apart by identity.
extern const Error errCamLost;

struct GrayMean {
  std::vector<float> px;  // w·h means 0..255, rows top-down; empty when nothing was collected
  int w = 0, h = 0;
};
// Averages n fresh grey frames (5 s at most). errCamLost as above.
Result<GrayMean> grayFrames(int n);

struct CameraUseHooks {
  std::function<bool()> guardedRunActive;  // the calibration guard runs (empty: no)
  // The synthetic grey frame of the projected pattern for camera-less runs (LW_FAKE_CAMERA=1).
  std::function<GrayMean()> fakeGray;
};
void setCameraUseHooks(CameraUseHooks h);

// Saves the newest colour frame as "camera-snapshot-<unix seconds>.png" in the data folder.
Result<std::string> snapshotColor();

}  // namespace lw
