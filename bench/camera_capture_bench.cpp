// The live camera view's picture from a 1080p latest-frame slot, and one pairing poll of the capture
// presentation (live identity over a 1 MB project, then the rig's pair attempt) with and without a project
// change before each poll.
#include <benchmark/benchmark.h>

#include <thread>

#include "app/app.h"
#include "app/capture_binding.h"
#include "base/settings.h"
#include "calibration/scan/scan_services.h"
#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "camera/capture_rig.h"
#include "camera/live_view.h"
#include "platform/camera_device.h"
#include "platform/headless_window_system.h"
#include "render/player.h"
#include "render/projector_window.h"
#include "render/render_loop.h"

namespace lw {
namespace {

void camLiveFrame1080p(benchmark::State& st) {
  SimulatedCamera c;
  c.name = "bench";
  c.w = 1920;
  c.h = 1080;
  c.fps = 30;
  c.frame = [](std::uint64_t n, std::vector<std::uint8_t>& bgr) {
    for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = std::uint8_t(i + n);
    return true;
  };
  auto prev = setCameraSystem(makeHeadlessCameraSystem({c}));
  camIndex = 0;
  if (!startCamera()) {
    st.SkipWithError("no session");
    return;
  }
  for (auto _ : st) {
    auto f = camLiveFrame();
    if (!f) st.SkipWithError("no picture");
    benchmark::DoNotOptimize(f);
  }
  stopCamera();
  camIndex = -1;
  setCameraSystem(prev);
}
BENCHMARK(camLiveFrame1080p)->Unit(benchmark::kMicrosecond);

// A rig whose cameras never deliver: every poll runs the identity check and the pair attempt.
struct IdleBackend : independentCaptureBackend {
  void close() override {}
  Status nextIndependent(captureDeviceFrames&, std::uint64_t, std::int32_t) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return {};
  }
};

void pairingPoll(benchmark::State& st, bool projectChanges) {
  auto ws = std::make_unique<HeadlessWindowSystem>();
  ws->setDisplays({Monitor{0, 0, 1280, 720, "DISPLAY1", true, "main"}});
  auto prevWs = setWindowSystem(std::move(ws));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lw-bench-pairing";
  std::filesystem::create_directories(dir);
  SettingsStore store{dir};
  ShowOutput& out = showOutput();
  out.dataDir = dir;
  out.settings = &store;
  out.selectedDisplay = 0;
  out.hooks = {};
  out.hooks.projectorOpened = [] { invalidateCaptureProjector(); };
  out.hooks.drawPattern = [](Frame& pres) { return patternState().drawLocked(pres); };
  out.hooks.patternPresented = [](const PatternToken& tok, Clock::TimePoint at) { capturePaintLocked(at, tok); };
  auto project = std::make_shared<Project>();
  project->scenes.emplace();
  project->scenes->push_back(Scene{});
  project->notes.assign(1 << 20, 'n');  // about 1 MB of project text
  auto pl = newPlayer(project, {});
  app().pl.store(pl);
  app().setCurrent(projEntry{"bench", dir / "bench.json", {}});
  (void)openProjector(out);
  const Frame show = newFrame(320, 180);
  presentFrame(out, show);
  auto opener = [](const std::string&, int) -> Result<std::shared_ptr<independentCaptureBackend>> {
    return std::shared_ptr<independentCaptureBackend>(std::make_shared<IdleBackend>());
  };
  setCameraJobHooks({});
  AppRigAcquired a = acquireAppCaptureRigNamed(CamContext::make(), "left", "right", "bench",
                                               newIndependentCaptureFactory(opener, {}, std::chrono::seconds(2)),
                                               [] { return true; }, "bench rig");
  auto b = a.lease ? bindCapturePresentation(a.lease) : Result<std::shared_ptr<CaptureBinding>>(fail("no rig"));
  if (!b) {
    st.SkipWithError(b.error().message().c_str());
  } else {
    Frame pic = newFrame(320, 180);
    PatternToken tok;
    tok.RunID = 1;
    tok.Seq = 1;
    tok.ProjW = 320;
    tok.ProjH = 180;
    (void)requestCapturePattern(*b, &pic, tok);
    presentFrame(out, show);
    paintView(out, out.proj.load());
    for (auto _ : st) {
      if (projectChanges) {
        std::lock_guard lk(pl->mu);
        ++pl->projectRev;
      }
      auto p = capturePairCurrent(*b, std::chrono::milliseconds(300), 0, 0, std::chrono::milliseconds(500));
      benchmark::DoNotOptimize(p);
    }
  }
  if (a.lease) {
    a.lease->stop();
    a.lease->done.wait();
  }
  closeProjector(out);
  out.hooks = {};
  out.settings = nullptr;
  app().pl.store(nullptr);
  setWindowSystem(std::move(prevWs));
}
BENCHMARK_CAPTURE(pairingPoll, unchanged, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(pairingPoll, projectChanged, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lw
