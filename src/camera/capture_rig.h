// Capture rigs: two webcams read at once, each by an independent capture worker. The manager reserves
// one ordered pair of device identities for the whole process, opens both cameras one after the other,
// pairs their frames for a projected pattern so that a pair provably comes from the reserved devices in
// the reserved order, and retires the rig. Stopping a lease returns at once; the manager stays reserved
// until every worker has really ended, so a hanging driver delays the next rig but never its caller.
// The app lease ties a rig to the process's one camera job and keeps the camera session from starting
// until the rig has fully retired.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/task.h"
#include "camera/capture_frames.h"
#include "camera/capture_workers.h"

namespace lw {

class captureRigManager;

class captureRigLease : public std::enable_shared_from_this<captureRigLease> {
 public:
  captureRigManager* manager = nullptr;
  std::uint64_t generation = 0;
  std::array<std::string, 2> ids;  // left, right
  std::string projector;
  std::shared_ptr<CamContext> ctx;
  Signal done;         // the rig has fully retired
  Signal openingDone;  // the acquisition returned

  // Revokes the lease: returns at once; any number of calls from any thread.
  void stop();
  // A pair for the settled pattern from the reserved devices in the reserved order.
  Result<captureStaticPair> pair(const capturePatternEpoch& epoch, std::uint64_t afterLeft, std::uint64_t afterRight,
                                 CamTime now, std::chrono::nanoseconds maxAge);

  // The following members are protected by mu (the capture presentation reads them under its own lock
  // first: presentation, then lease, then frame store).
  mutable std::mutex mu;
  std::array<std::shared_ptr<captureRigDevice>, 2> devices;
  bool revoked = false;
  // Revoked or cancelled; always called locked.
  bool revokedLocked() const { return revoked || ctx->done(); }

 private:
  void retire();
  std::once_flag once_;
};

struct RigAcquired {
  std::shared_ptr<captureRigLease> lease;
  std::optional<Error> err;
};

class captureRigManager {
 public:
  RigAcquired acquire(const std::shared_ptr<CamContext>& ctx, const std::string& left, const std::string& right,
                      const std::string& projector, const CaptureWorkerFactory& factory);
  // Whether a rig is reserved (also while retiring).
  bool reserved() const;

 private:
  friend class captureRigLease;
  mutable std::mutex mu_;
  // The following fields are protected by mu_.
  std::uint64_t next_ = 0;
  std::shared_ptr<captureRigLease> active_;
};

// The process-wide manager.
captureRigManager& captureRigs();

struct appCaptureLease {
  std::shared_ptr<captureRigLease> rig;
  Signal done;  // the rig retired and the camera job and rig mark were given back
  void stop() {
    if (rig) rig->stop();
  }
};

struct AppRigAcquired {
  std::shared_ptr<appCaptureLease> lease;
  std::optional<Error> err;
};

// The application's entry: claims the camera job (never waiting), marks the cameras as the rig's while
// idle() says no older capture still holds a driver, then acquires the rig.
AppRigAcquired acquireAppCaptureRigNamed(const std::shared_ptr<CamContext>& ctx, const std::string& left,
                                         const std::string& right, const std::string& projector,
                                         const CaptureWorkerFactory& factory, const std::function<bool()>& idle,
                                         const std::string& jobName);
// The platform binding: the dual factory (with the optics lock) only for the job "dual webcam preview".
AppRigAcquired acquireSystemCaptureRigNamed(const std::shared_ptr<CamContext>& ctx, const std::string& left,
                                            const std::string& right, const std::string& projector,
                                            const std::map<std::string, int>& widths,
                                            std::chrono::nanoseconds openTimeout, const std::string& jobName);
// True when no camera session runs and no stopped session's task is still inside its driver.
bool systemCaptureIdle();
// Which factory the binding picks for a job name (true: the dual one).
bool rigUsesDualFactory(const std::string& jobName);

}  // namespace lw
