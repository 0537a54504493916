// The control command pipeline: one control request at a time, a bounded hand-over to the GUI thread and
// what each command does there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/task.h"
#include "control/ctl_status.h"

namespace lw {

class Player;

// What the pipeline reaches of the program; the application fills it at start-up. Empty slots mean the
// feature is not there (no calibration running, no camera, projector closed).
struct CtlHost {
  std::function<void(std::function<void()>)> post;  // runs the closure on the GUI thread, in order
  std::function<std::shared_ptr<Player>()> player;
  std::string version;
  std::function<bool()> projectorOpen;
  std::function<void()> openProjector;
  std::function<void()> closeProjector;
  std::function<bool()> calibrationActive;
  std::function<bool()> camJobRunning;
  std::function<bool()> cameraRunning;
  std::function<void()> stopAllCalibrations;
  std::function<bool()> resetCalibrationResult;
  std::function<std::pair<bool, std::string>()> scanLockCamera;
  std::function<void()> scanUnlockCamera;
  // "quick" or "super", in the background; empty while the program has no calibration engine, and then
  // "calibrate" answers that calibration is unavailable.
  std::function<void(const std::string& mode)> startCalibration;
  Clock* clock = nullptr;                                          // real clock when null
  std::chrono::milliseconds limit{10000};                          // queueing and running together
};

// The refusal of "calibrate" while the program has no calibration engine.
inline constexpr const char* kCalibrationUnavailableMsg =
    "calibration unavailable: this build has no camera calibration engine yet";

void setCtlHost(std::shared_ptr<const CtlHost> host);
std::shared_ptr<const CtlHost> ctlHost();

// Set once when the control window is destroyed; every later request is refused.
void ctlSetShutdown();
void ctlResetShutdownForTest();

// Hands job to the GUI thread through post and waits at most limit for it; release (may be empty) runs
// exactly once when the hand-over ends. Returns "completed" or the outcome text.
std::string ctlQueueCall(const CancelToken& ctx, const std::function<void(std::function<void()>)>& post,
                         std::chrono::milliseconds limit, std::function<void()> job, std::function<void()> release,
                         Clock& clock);

// Admits, hands over and applies one command (scene -1 for status reads, 0 when none).
ctlStatus ctlApplyRequest(const CancelToken& ctx, const std::string& command, long long scene);
// ctlApplyRequest with a context that is never cancelled.
ctlStatus ctlApplyQueued(const std::string& command, long long scene);
// Applies one canonical command on the GUI thread and reports the full status.
ctlStatus ctlApply(const CtlHost& host, const std::string& command, long long scene);
// The full status, built from the player and the host.
ctlStatus ctlFullStatus(const CtlHost& host);

}  // namespace lw
