#include "camera/capture_rig.h"

#include <thread>

#include "camera/camera_jobs.h"
#include "camera/camera_session.h"

namespace lw {

void captureRigLease::stop() {
  std::call_once(once_, [this] {
    std::array<std::shared_ptr<captureRigDevice>, 2> present;
    {
      std::lock_guard lk(mu);
      revoked = true;
      ctx->cancel();
      for (auto& d : devices)
        if (d) d->Frames()->retire();
      present = devices;
    }
    for (auto& d : present)
      if (d) d->Stop();
    std::thread([self = shared_from_this()] { self->retire(); }).detach();
  });
}

void captureRigLease::retire() {
  openingDone.wait();
  std::array<std::shared_ptr<captureRigDevice>, 2> present;
  {
    std::lock_guard lk(mu);
    present = devices;
  }
  for (auto& d : present)
    if (d) d->Stop();
  for (auto& d : present)
    if (d) d->Done().wait();  // as long as the driver needs
  {
    std::lock_guard lk(manager->mu_);
    if (manager->active_.get() == this) manager->active_.reset();
  }
  done.fire();
}

Result<captureStaticPair> captureRigLease::pair(const capturePatternEpoch& epoch, std::uint64_t afterLeft,
                                                std::uint64_t afterRight, CamTime now,
                                                std::chrono::nanoseconds maxAge) {
  std::lock_guard lk(mu);
  if (revokedLocked()) return fail("rig revoked");
  if (!devices[0] || !devices[1]) return fail("rig not ready");
  auto p = capturePairForPattern(devices[0]->Frames().get(), devices[1]->Frames().get(), epoch, generation, afterLeft,
                                 afterRight, now, maxAge);
  if (!p) return p;
  if (p->Left.DeviceID != ids[0] || p->Right.DeviceID != ids[1]) {
    return fail("pair does not match reserved ordered device identities");
  }
  return p;
}

bool captureRigManager::reserved() const {
  std::lock_guard lk(mu_);
  return active_ != nullptr;
}

RigAcquired captureRigManager::acquire(const std::shared_ptr<CamContext>& ctx, const std::string& left,
                                       const std::string& right, const std::string& projector,
                                       const CaptureWorkerFactory& factory) {
  if (!ctx || left.empty() || right.empty() || left == right || projector.empty() || !factory) {
    return {nullptr, Error("invalid stereo rig request")};
  }
  auto lease = std::make_shared<captureRigLease>();
  {
    std::lock_guard lk(mu_);
    if (active_) return {nullptr, Error("stereo rig busy or retiring")};
    lease->manager = this;
    lease->generation = ++next_;
    lease->ids = {left, right};
    lease->projector = projector;
    lease->ctx = ctx->derive();
    active_ = lease;
  }
  struct OpeningDone {
    Signal& s;
    ~OpeningDone() { s.fire(); }
  } openingDone{lease->openingDone};
  std::thread([lease] {
    lease->ctx->doneSignal().wait();
    lease->stop();
  }).detach();
  for (int side = 0; side < 2; ++side) {
    if (lease->ctx->done()) {
      lease->stop();
      return {lease, lease->ctx->err()};
    }
    WorkerResult w = factory(lease->ctx, lease->ids[std::size_t(side)], lease->generation);
    bool revoked;
    {
      std::lock_guard lk(lease->mu);
      lease->devices[std::size_t(side)] = w.worker;
      revoked = lease->revokedLocked();
      if (revoked && w.worker && w.worker->Frames()) w.worker->Frames()->retire();
    }
    if (revoked) {
      if (w.worker) w.worker->Stop();
      lease->stop();
      return {lease, Error("rig revoked while camera opened")};
    }
    if (w.err) {
      lease->stop();
      return {lease, w.err};
    }
    if (!w.worker) {
      lease->stop();
      return {lease, Error("camera factory returned no worker")};
    }
  }
  if (lease->ctx->done()) {
    lease->stop();
    return {lease, lease->ctx->err()};
  }
  return {lease, std::nullopt};
}

captureRigManager& captureRigs() {
  static captureRigManager m;
  return m;
}

AppRigAcquired acquireAppCaptureRigNamed(const std::shared_ptr<CamContext>& ctx, const std::string& left,
                                         const std::string& right, const std::string& projector,
                                         const CaptureWorkerFactory& factory, const std::function<bool()>& idle,
                                         const std::string& jobName) {
  if (!ctx || ctx->done() || !idle || left.empty() || right.empty() || left == right || projector.empty() ||
      !factory) {
    return {nullptr, Error("invalid or cancelled app capture request")};
  }
  if (!camJobStartWait(jobName, std::chrono::nanoseconds(0))) {
    return {nullptr, Error("camera/projector job is busy or handover failed")};
  }
  if (!camMarkAppRig([&] { return !ctx->done() && idle(); })) {
    camJobEnd();
    return {nullptr, Error("legacy camera or stereo driver still active, or request cancelled")};
  }
  RigAcquired r = captureRigs().acquire(ctx, left, right, projector, factory);
  if (!r.lease) {
    setAppRigActive(false);
    camJobEnd();
    return {nullptr, r.err};
  }
  auto app = std::make_shared<appCaptureLease>();
  app->rig = r.lease;
  std::thread([app] {
    app->rig->done.wait();
    setAppRigActive(false);
    camJobEnd();
    app->done.fire();
  }).detach();
  return {app, r.err};
}

bool systemCaptureIdle() {
  if (auto s = camRunningSession(); s && camSessionAlive(*s)) return false;
  return camDriverReleased();
}

bool rigUsesDualFactory(const std::string& jobName) { return jobName == "dual webcam preview"; }

AppRigAcquired acquireSystemCaptureRigNamed(const std::shared_ptr<CamContext>& ctx, const std::string& left,
                                            const std::string& right, const std::string& projector,
                                            const std::map<std::string, int>& widths,
                                            std::chrono::nanoseconds openTimeout, const std::string& jobName) {
  CaptureWorkerFactory f = rigUsesDualFactory(jobName) ? dualIndependentCaptureFactory(widths, openTimeout)
                                                       : independentCaptureFactory(widths, openTimeout);
  return acquireAppCaptureRigNamed(ctx, left, right, projector, f, systemCaptureIdle, jobName);
}

}  // namespace lw
