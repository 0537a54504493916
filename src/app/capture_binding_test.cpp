#include "app/capture_binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/app.h"
#include "base/settings.h"
#include "base/startup_shared.h"
#include "calibration/scan/scan_services.h"
#include "camera/camera_identity.h"
#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "camera/capture_rig.h"
#include "platform/camera_device.h"
#include "platform/headless_window_system.h"
#include "render/player.h"
#include "render/projector_window.h"
#include "render/render_loop.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

constexpr int kW = 64, kH = 36;
const char* kLeftPath = "\\\\?\\usb#vid_046d&pid_082d&mi_00#left01#{v4l}";
const char* kRightPath = "\\\\?\\usb#vid_046d&pid_082d&mi_00#right02#{v4l}";

// A camera that films the projector: every pixel of its frame is the presentation buffer's first pixel,
// so a frame carries the stamp of the pattern on the projector when it was taken.
SimulatedCamera filmingCamera(const char* name, const char* path) {
  SimulatedCamera c;
  c.name = name;
  c.path = path;
  c.w = 16;
  c.h = 12;
  c.fps = 200;
  c.frame = [](std::uint64_t, std::vector<std::uint8_t>& bgr) {
    ShowOutput& so = showOutput();
    std::lock_guard lk(so.presMu);
    if (!so.pres || so.pres->Pix.size() < 4) return true;
    for (std::size_t i = 0; i < bgr.size(); i += 3) std::copy_n(so.pres->Pix.data(), 3, &bgr[i]);
    return true;
  };
  return c;
}

// A pattern whose every pixel carries its sequence number (blue low byte, green high byte).
Frame stamped(int seq) {
  Frame f = newFrame(kW, kH);
  for (std::size_t i = 0; i < f.Pix.size(); i += 4) {
    f.Pix[i] = std::uint8_t(seq & 0xFF);
    f.Pix[i + 1] = std::uint8_t(seq >> 8);
    f.Pix[i + 2] = 77;
    f.Pix[i + 3] = 255;
  }
  return f;
}

PatternToken token(std::int64_t run, std::int64_t seq, int w = kW, int h = kH) {
  PatternToken t;
  t.RunID = run;
  t.Seq = seq;
  t.Kind = "gray";
  t.Bit = int(seq % 10);
  t.ProjW = w;
  t.ProjH = h;
  return t;
}

int stampOf(const captureDeviceFrame& f) { return f.BGR.size() < 2 ? -1 : f.BGR[0] | f.BGR[1] << 8; }

struct CaptureBindingConcurrency : ::testing::Test {
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prevWs;
  std::shared_ptr<CameraSystem> prevCams;
  std::shared_ptr<Project> project = std::make_shared<Project>();
  std::atomic<bool> hangLeft{false};
  std::atomic<int> rightOpens{0};
  Frame show = newFrame(kW, kH);
  const std::string left = parseCameraID(kLeftPath), right = parseCameraID(kRightPath);
  std::vector<std::shared_ptr<appCaptureLease>> leases;

  void SetUp() override {
    auto ws = std::make_unique<HeadlessWindowSystem>();
    hs = ws.get();
    hs->setDisplays({Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                     Monitor{1920, 0, 1280, 720, "DISPLAY2", false, "proj"}});
    prevWs = setWindowSystem(std::move(ws));
    SimulatedCamera l = filmingCamera("Left cam", kLeftPath), r = filmingCamera("Right cam", kRightPath);
    l.onOpen = [this]() -> Status {
      while (hangLeft.load()) std::this_thread::sleep_for(1ms);
      return {};
    };
    r.onOpen = [this]() -> Status {
      ++rightOpens;
      return {};
    };
    prevCams = setCameraSystem(makeHeadlessCameraSystem({l, r}));
    setCameraJobHooks({});
    ShowOutput& out = showOutput();
    out.dataDir = dir.path();
    out.settings = &store;
    out.selectedDisplay = 1;
    out.hooks = {};
    out.hooks.drawPattern = [](Frame& pres) { return patternState().drawLocked(pres); };
    out.hooks.patternPresented = [](const PatternToken& tok, Clock::TimePoint at) { capturePaintLocked(at, tok); };
    project->scenes.emplace();
    project->scenes->push_back(Scene{});
    app().pl.store(newPlayer(project, {}));
    app().setCurrent(projEntry{"show", dir.path() / "show.json", {}});
    resetCaptureProjectorForTesting();
    patternState().clear();
  }
  void TearDown() override {
    hangLeft = false;
    for (auto& l : leases) finish(l);
    ShowOutput& out = showOutput();
    if (out.proj.load()) closeProjector(out);
    out.hooks = {};
    out.settings = nullptr;
    {
      std::lock_guard lk(out.presMu);
      out.pres.reset();
      out.presTok = {};
    }
    patternState().clear();
    for (int i = 0; i < 400 && captureRigs().reserved(); ++i) std::this_thread::sleep_for(5ms);
    while (uiQueue().tryPop()) {
    }
    app().pl.store(nullptr);
    setCameraSystem(prevCams);
    setWindowSystem(std::move(prevWs));
  }
  void openWithHooks() {
    showOutput().hooks.projectorOpened = [] { invalidateCaptureProjector(); };
    ASSERT_EQ(openProjector(showOutput()), "");
    renderAndPaint();
  }
  void renderAndPaint() {
    presentFrame(showOutput(), show);
    paintView(showOutput(), showOutput().proj.load());
  }
  std::shared_ptr<appCaptureLease> rig(std::chrono::nanoseconds timeout = 2s) {
    AppRigAcquired a = acquireSystemCaptureRigNamed(CamContext::make(), left, right, "dual-active-wall-3d", {}, timeout,
                                                    "dual webcam 3D wall self-calibration");
    EXPECT_FALSE(a.err) << a.err->message();
    if (a.lease) leases.push_back(a.lease);
    return a.lease;
  }
  static void finish(const std::shared_ptr<appCaptureLease>& l) {
    if (!l) return;
    l->stop();
    EXPECT_TRUE(l->done.waitFor(3s));
  }
};

TEST_F(CaptureBindingConcurrency, EveryPresentedPairShowsTheRequestedPatternInOrder) {
  openWithHooks();
  auto lease = rig();
  ASSERT_TRUE(lease);
  auto b = bindCapturePresentation(lease);
  ASSERT_TRUE(b) << b.error().message();
  std::uint64_t afterL = 0, afterR = 0;
  constexpr auto settle = 5ms;
  for (int seq = 1; seq <= 200; ++seq) {
    const Frame pic = stamped(seq);
    ASSERT_TRUE(requestCapturePattern(*b, &pic, token(7, seq))) << seq;
    auto early = capturePairCurrent(*b, settle, afterL, afterR, 500ms);
    ASSERT_FALSE(early) << seq;  // not presented yet
    renderAndPaint();
    Result<capturePresentedPair> p = fail("none");
    for (int i = 0; i < 1000 && !p; ++i) {
      p = capturePairCurrent(*b, settle, afterL, afterR, 500ms);
      if (p) break;
      std::this_thread::sleep_for(1ms);
      paintView(showOutput(), showOutput().proj.load());  // a paint skipped while a camera read the buffer
    }
    ASSERT_TRUE(p) << seq << ": " << p.error().message();
    EXPECT_EQ(p->Pair.Left.DeviceID, left);
    EXPECT_EQ(p->Pair.Right.DeviceID, right);
    EXPECT_EQ(stampOf(p->Pair.Left), seq);
    EXPECT_EQ(stampOf(p->Pair.Right), seq);
    EXPECT_GT(p->Pair.Left.Received, p->PaintedAt + settle);
    EXPECT_GT(p->Pair.Right.Received, p->PaintedAt + settle);
    EXPECT_EQ(p->PaintSequence, std::uint64_t(seq));
    afterL = p->Pair.Left.Sequence;
    afterR = p->Pair.Right.Sequence;
  }
  clearCapturePresentation(*b);
  EXPECT_FALSE(currentCaptureBinding());
  finish(lease);
}

TEST_F(CaptureBindingConcurrency, RefusalsOfTheBindingRequestsAndPairs) {
  // A projector window that was never opened through the output's opening has no lifetime yet.
  ASSERT_EQ(openProjector(showOutput()), "");
  renderAndPaint();
  auto lease = rig();
  ASSERT_TRUE(lease);
  EXPECT_EQ(bindCapturePresentation(lease).error().message(), "projector lifetime unavailable");
  EXPECT_EQ(bindCapturePresentation(nullptr).error().message(), "no app rig lease");
  openWithHooks();
  auto b = bindCapturePresentation(lease);
  ASSERT_TRUE(b) << b.error().message();

  const Frame pic = stamped(5);
  EXPECT_EQ(requestCapturePattern(*b, &pic, token(3, 5, kW + 1)).error().message(),
            "pattern dimensions differ from bound projector");
  EXPECT_EQ(requestCapturePattern(*b, nullptr, token(3, 5)).error().message(), "invalid capture pattern");
  ASSERT_TRUE(requestCapturePattern(*b, &pic, token(3, 5)));
  for (auto [run, seq] : {std::pair{3, 5}, {3, 4}, {4, 6}}) {
    EXPECT_EQ(requestCapturePattern(*b, &pic, token(run, seq)).error().message(),
              "pattern run changed or sequence reused")
        << run << "/" << seq;
  }
  EXPECT_EQ(capturePairCurrent(*b, 0ms, 0, 0, 500ms).error().message(), "capture pattern no longer current");
  presentFrame(showOutput(), show);  // rendered, not yet painted
  EXPECT_EQ(capturePairCurrent(*b, 0ms, 0, 0, 500ms).error().message(), "pattern not painted by bound renderer");
  paintView(showOutput(), showOutput().proj.load());
  EXPECT_EQ(capturePairCurrent(*b, -1ms, 0, 0, 500ms).error().message(), "pattern not painted by bound renderer");
  // The project's content changes between the request and the pairing.
  {
    std::shared_ptr<Player> pl = app().pl.load();
    std::lock_guard lk(pl->mu);
    pl->P->notes = "edited";
    ++pl->projectRev;
  }
  EXPECT_EQ(capturePairCurrent(*b, 0ms, 0, 0, 500ms).error().message(), "pattern not painted by bound renderer");

  // Reopening the projector on another display stops the rig and ends the binding.
  showOutput().selectedDisplay = 0;
  ASSERT_EQ(openProjector(showOutput()), "");
  EXPECT_EQ(capturePairCurrent(*b, 0ms, 0, 0, 500ms).error().message(), "capture pattern no longer current");
  EXPECT_TRUE(lease->done.waitFor(3s));
  {
    std::lock_guard lk(lease->rig->mu);
    EXPECT_TRUE(lease->rig->revoked);
  }
}

TEST_F(CaptureBindingConcurrency, AHungLeftCameraKeepsTheRigAndSessionRefusedUntilItEnds) {
  hangLeft = true;
  AppRigAcquired a = acquireSystemCaptureRigNamed(CamContext::make(), left, right, "dual-active-wall-3d", {}, 100ms,
                                                  "dual webcam 3D wall self-calibration");
  if (a.lease) leases.push_back(a.lease);
  ASSERT_TRUE(a.lease && a.err);
  EXPECT_EQ(a.err->message(), kWorkerOpenTimeoutMsg);
  EXPECT_EQ(rightOpens.load(), 0);
  {
    std::lock_guard lk(a.lease->rig->mu);
    EXPECT_TRUE(a.lease->rig->revoked);
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(captureRigs().reserved());
  EXPECT_EQ(captureRigs().acquire(CamContext::make(), left, right, "x", independentCaptureFactory({}, 1s)).err->message(),
            "stereo rig busy or retiring");
  camIndex = 0;
  EXPECT_EQ(startCameraLease().error().message(), "stereo camera rig is active or retiring");
  const std::uint64_t gen = a.lease->rig->generation;
  hangLeft = false;
  ASSERT_TRUE(a.lease->done.waitFor(3s));
  EXPECT_FALSE(camJobRunning());
  auto next = rig();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->rig->generation, gen + 1);
  finish(next);
  camIndex = -1;
}

TEST_F(CaptureBindingConcurrency, ClearingAReplacedBindingLeavesTheOtherPatternAndIdentityFollowsThePlayer) {
  openWithHooks();
  auto lease = rig();
  ASSERT_TRUE(lease);
  auto b = bindCapturePresentation(lease);
  ASSERT_TRUE(b) << b.error().message();
  const Frame pic = stamped(1);
  ASSERT_TRUE(requestCapturePattern(*b, &pic, token(9, 1)));
  renderAndPaint();
  // Another pattern takes the projector; clearing the binding leaves it and the buffer as they are.
  auto other = std::make_shared<Frame>(stamped(300));
  PatternToken otherTok = token(10, 1);
  otherTok.Kind = "other";
  patternState().commitImage(other, otherTok);
  presentFrame(showOutput(), show);
  clearCapturePresentation(*b);
  EXPECT_FALSE(currentCaptureBinding());
  {
    std::lock_guard lk(showOutput().presMu);
    EXPECT_EQ(patternState().tokLocked(), otherTok);
    EXPECT_EQ(showOutput().presTok, otherTok);
    EXPECT_EQ(showOutput().pres->Pix[0], 300 & 0xFF);
  }
  patternState().clear();

  // The identity names the live objects by serial: a new player for the same project is another identity.
  Result<captureRenderIdentity> before = fail("none"), after = fail("none");
  {
    std::lock_guard lk(showOutput().presMu);
    before = captureRenderIdentityLocked();
  }
  app().pl.store(newPlayer(project, {}));
  {
    std::lock_guard lk(showOutput().presMu);
    after = captureRenderIdentityLocked();
  }
  ASSERT_TRUE(before && after);
  EXPECT_NE(before->Player, after->Player);
  EXPECT_NE(before->Renderer, after->Renderer);
  EXPECT_EQ(before->Project, after->Project);
  EXPECT_EQ(before->ProjectHash, after->ProjectHash);
}

}  // namespace
}  // namespace lw
