#include "camera/capture_workers.h"

#include <thread>

#include "base/format.h"
#include "base/hook_slot.h"
#include "camera/camera_identity.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"
#include "platform/panic.h"

namespace lw {

namespace {

using namespace std::chrono_literals;

// The worker's report of its open: one error or nothing, offered without waiting (a second is dropped).
struct OpenReport {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<std::optional<Error>> value;  // guarded by mu

  void offer(std::optional<Error> e) {
    {
      std::lock_guard lk(mu);
      if (value) return;
      value = std::move(e);
    }
    cv.notify_all();
  }
};

class IndependentWorker final : public captureRigDevice {
 public:
  explicit IndependentWorker(std::shared_ptr<captureDeviceFrames> f) : frames_(std::move(f)) {}
  Signal& Done() override { return done_; }
  std::shared_ptr<captureDeviceFrames> Frames() override { return frames_; }
  void Stop() override {
    std::call_once(once_, [this] {
      frames_->retire();
      stop_.fire();
    });
  }
  bool stopped() const { return stop_.fired(); }

 private:
  std::shared_ptr<captureDeviceFrames> frames_;
  Signal stop_, done_;
  std::once_flag once_;
};

struct WorkerJob {
  std::shared_ptr<IndependentWorker> worker;
  std::shared_ptr<OpenReport> report;
  std::shared_ptr<CamContext> ctx;
  IndependentOpener opener;
  std::string device;
  std::shared_ptr<const std::map<std::string, int>> widths;
  std::uint64_t generation = 0;
  Clock* clock = nullptr;
};

void workerTask(WorkerJob j) {
  IndependentWorker& w = *j.worker;
  std::shared_ptr<independentCaptureBackend> cam;
  try {
    if (!j.ctx->done() && !w.stopped()) {
      auto it = j.widths->find(j.device);
      auto opened = j.opener(j.device, it == j.widths->end() ? 0 : it->second);
      if (!opened) {
        j.report->offer(opened.error());
      } else if (!*opened) {
        j.report->offer(Error("camera open returned no backend"));
      } else {
        cam = std::move(*opened);
        if (!j.ctx->done() && !w.stopped()) {
          j.report->offer(std::nullopt);
          for (int failures = 0;;) {
            if (j.ctx->done() || w.stopped()) break;
            if (cam->nextIndependent(*w.Frames(), j.generation, 0)) {
              failures = 0;
              continue;
            }
            if (++failures >= 8) break;
            j.clock->sleepFor(50ms);
          }
        }
      }
    }
  } catch (...) {
    j.report->offer(Error(format("independent camera worker panic: %v", currentPanicText())));
  }
  if (cam) {
    try {
      cam->close();
    } catch (...) {
      j.report->offer(Error(format("independent camera worker panic: %v", currentPanicText())));
    }
  }
  w.Frames()->retire();
  w.Done().fire();
}

HookSlot<std::function<void(independentCaptureBackend&)>>& opticsStart() {
  static HookSlot<std::function<void(independentCaptureBackend&)>> s;
  return s;
}

// A listed camera opened for independent reading.
class IndependentCamera final : public independentCaptureBackend {
 public:
  IndependentCamera(std::unique_ptr<CameraDevice> dev, std::string id) : dev_(std::move(dev)), id_(std::move(id)) {}
  void close() override {
    if (dev_) dev_->close();
    dev_.reset();
  }
  Status nextIndependent(captureDeviceFrames& frames, std::uint64_t generation, std::int32_t grayChannel) override {
    if (frames.device() != id_) return fail("independent target identity mismatch");
    RawFrame f;
    auto r = dev_->read(f, 200ms);
    if (!r) return fail(r.error());
    if (!*r) return fail("independent camera gave no frame");
    if (!camConvert(f, grayChannel, bgr_, gray_)) return fail("independent camera frame could not be read");
    return frames.publish(generation, f.w, f.h, gray_, f.sourceTime, bgr_, std::chrono::steady_clock::now());
  }

 private:
  std::unique_ptr<CameraDevice> dev_;
  std::string id_;
  std::vector<std::uint8_t> bgr_, gray_;
};

}  // namespace

std::shared_ptr<CamContext> CamContext::make() { return std::make_shared<CamContext>(); }

std::shared_ptr<CamContext> CamContext::derive() {
  auto kid = make();
  std::lock_guard lk(mu_);
  if (sig_.fired()) {
    kid->cancel();
  } else {
    std::erase_if(kids_, [](const auto& k) { return k.expired(); });
    kids_.push_back(kid);
  }
  return kid;
}

void CamContext::cancel() {
  std::vector<std::weak_ptr<CamContext>> kids;
  {
    std::lock_guard lk(mu_);
    if (sig_.fired()) return;
    sig_.fire();
    kids.swap(kids_);
  }
  for (auto& k : kids)
    if (auto c = k.lock()) c->cancel();
}

Error CamContext::err() const { return errCanceled; }

CaptureWorkerFactory newIndependentCaptureFactory(IndependentOpener opener, std::map<std::string, int> widths,
                                                  std::chrono::nanoseconds openTimeout, Clock& clock) {
  auto table = std::make_shared<const std::map<std::string, int>>(std::move(widths));
  return [opener = std::move(opener), table, openTimeout, &clock](const std::shared_ptr<CamContext>& ctx,
                                                                  const std::string& device,
                                                                  std::uint64_t generation) -> WorkerResult {
    if (!ctx || device.empty() || openTimeout <= std::chrono::nanoseconds(0) || !opener) {
      return {nullptr, Error("invalid independent capture worker request")};
    }
    if (ctx->done()) return {nullptr, ctx->err()};
    auto frames = newCaptureDeviceFrames(device, format("rig-%d-%s", generation, device), generation);
    auto worker = std::make_shared<IndependentWorker>(frames);
    auto report = std::make_shared<OpenReport>();
    std::thread(workerTask, WorkerJob{worker, report, ctx, opener, device, table, generation, &clock}).detach();
    const Clock::TimePoint deadline = clock.now() + std::chrono::duration_cast<Clock::Duration>(openTimeout);
    std::unique_lock lk(report->mu);
    for (;;) {
      const Clock::TimePoint step = std::min(deadline, clock.now() + std::chrono::milliseconds(10));
      if (clock.waitUntil(report->cv, lk, step, [&] { return report->value.has_value(); })) {
        std::optional<Error> e = *report->value;
        lk.unlock();
        if (!e && ctx->done()) e = ctx->err();
        if (e) worker->Stop();
        return {worker, e};
      }
      if (ctx->done()) {
        lk.unlock();
        worker->Stop();
        return {worker, ctx->err()};
      }
      if (clock.now() >= deadline) {
        lk.unlock();
        worker->Stop();
        return {worker, Error(kWorkerOpenTimeoutMsg)};
      }
    }
  };
}

Result<std::shared_ptr<independentCaptureBackend>> openIndependentCamera(const std::string& device,
                                                                         int preferredWidth) {
  if (device.empty()) return fail("independent camera requires device identity");
  auto sys = cameraSystem();
  for (const auto& e : sys->list()) {
    if (parseCameraID(e.path) != device) continue;
    auto dev = sys->open(e);
    if (!dev) return fail(dev.error());
    std::vector<CameraMode> modes = (*dev)->modes();
    for (const auto& m : modes) {
      if (preferredWidth > 0 && m.w != preferredWidth) continue;
      if ((*dev)->setMode(m) == 0) break;
    }
    if (auto st = (*dev)->start(); !st) {
      (*dev)->close();
      return fail(st.error());
    }
    return std::shared_ptr<independentCaptureBackend>(std::make_shared<IndependentCamera>(std::move(*dev), device));
  }
  return fail(format("independent camera %s is not connected", device));
}

CaptureWorkerFactory independentCaptureFactory(std::map<std::string, int> widths, std::chrono::nanoseconds openTimeout) {
  return newIndependentCaptureFactory(openIndependentCamera, std::move(widths), openTimeout);
}

CaptureWorkerFactory dualIndependentCaptureFactory(std::map<std::string, int> widths,
                                                   std::chrono::nanoseconds openTimeout) {
  auto opener = [](const std::string& device, int width) -> Result<std::shared_ptr<independentCaptureBackend>> {
    auto cam = openIndependentCamera(device, width);
    if (!cam) return fail(cam.error());
    if (auto start = opticsStart().get(); *start) (*start)(**cam);
    return cam;
  };
  return newIndependentCaptureFactory(opener, std::move(widths), openTimeout);
}

void setDualOpticsStart(std::function<void(independentCaptureBackend&)> start) { opticsStart().set(std::move(start)); }

}  // namespace lw
