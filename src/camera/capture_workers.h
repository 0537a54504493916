// Independent capture workers: one task per camera that opens it by its stable device identity, reads
// frames into its own frame store until told to stop, and closes it, all on the one thread it started
// on. A factory starts a worker, waits a bounded time for the open and hands the worker back whatever
// happened, so a rig can wait for it to end even when the driver is stuck inside its open.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/task.h"
#include "camera/capture_frames.h"

namespace lw {

// A cancellation context: done once cancelled or once its parent is done.
class CamContext : public std::enable_shared_from_this<CamContext> {
 public:
  static std::shared_ptr<CamContext> make();
  // A child that is cancelled with this context.
  std::shared_ptr<CamContext> derive();
  void cancel();
  bool done() const { return sig_.fired(); }
  Signal& doneSignal() { return sig_; }
  // The context's error (errCanceled).
  Error err() const;

 private:
  Signal sig_;
  std::mutex mu_;
  std::vector<std::weak_ptr<CamContext>> kids_;  // guarded by mu_
};

// How a rig sees each of its devices.
class captureRigDevice {
 public:
  virtual ~captureRigDevice() = default;
  virtual Signal& Done() = 0;
  virtual std::shared_ptr<captureDeviceFrames> Frames() = 0;
  // Asks the device to end; never waits.
  virtual void Stop() = 0;
};

// What a worker needs of an opened camera; used only on the worker's thread.
class independentCaptureBackend {
 public:
  virtual ~independentCaptureBackend() = default;
  // Restores and releases the camera.
  virtual void close() = 0;
  // Reads one frame into the store under the generation (grey from the given channel).
  virtual Status nextIndependent(captureDeviceFrames& frames, std::uint64_t generation, std::int32_t grayChannel) = 0;
};

using IndependentOpener =
    std::function<Result<std::shared_ptr<independentCaptureBackend>>(const std::string& device, int preferredWidth)>;

struct WorkerResult {
  std::shared_ptr<captureRigDevice> worker;
  std::optional<Error> err;
};
// (context, device identity, generation) -> worker (also beside an error once one was made).
using CaptureWorkerFactory =
    std::function<WorkerResult(const std::shared_ptr<CamContext>&, const std::string&, std::uint64_t)>;

// The factory over an opener, a private copy of the preferred widths by device identity and the open
// timeout (must be above 0). Waits run on clock.
CaptureWorkerFactory newIndependentCaptureFactory(IndependentOpener opener, std::map<std::string, int> widths,
                                                  std::chrono::nanoseconds openTimeout, Clock& clock = realClock());
// The platform factories: the system's cameras opened by identity; the dual one also starts the stereo
// rig's optics lock on each opened camera.
CaptureWorkerFactory independentCaptureFactory(std::map<std::string, int> widths, std::chrono::nanoseconds openTimeout);
CaptureWorkerFactory dualIndependentCaptureFactory(std::map<std::string, int> widths,
                                                   std::chrono::nanoseconds openTimeout);

// Opens a listed camera by its stable identity for independent reading.
Result<std::shared_ptr<independentCaptureBackend>> openIndependentCamera(const std::string& device, int preferredWidth);

// The stereo rig's optics lock start on an opened camera (empty: nothing).
void setDualOpticsStart(std::function<void(independentCaptureBackend&)> start);

inline constexpr const char* kWorkerOpenTimeoutMsg =
    "independent camera open timed out; driver retirement remains reserved";

}  // namespace lw
