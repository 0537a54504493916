#include "camera/capture_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "camera/camera_jobs.h"
#include "camera/camera_session.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// A camera backend whose reads follow a script of results (true: a frame), then keep succeeding.
struct ScriptedBackend : independentCaptureBackend {
  std::vector<bool> script;
  std::atomic<int> reads{0}, closes{0};
  std::string id;
  void close() override { ++closes; }
  Status nextIndependent(captureDeviceFrames& f, std::uint64_t gen, std::int32_t) override {
    const int i = reads++;
    if (std::size_t(i) < script.size() && !script[std::size_t(i)]) return fail("read failed");
    std::this_thread::sleep_for(1ms);
    const std::vector<std::uint8_t> gray(4, 9), bgr(12, 9);
    return f.publish(gen, 2, 2, gray, 0, bgr, std::chrono::steady_clock::now());
  }
};

// An opener under test control: records widths, can hang until released, fail, or throw.
struct Opener {
  std::atomic<bool> hang{false}, release{false}, throwIt{false};
  std::string hangOnly;  // hang only this device (empty: any)
  std::optional<Error> err;
  std::vector<std::pair<std::string, int>> calls;
  std::mutex mu;
  std::shared_ptr<ScriptedBackend> last;
  std::vector<bool> script;
  std::vector<std::pair<std::string, int>> seen() {
    std::lock_guard lk(mu);
    return calls;
  }
  IndependentOpener fn() {
    return [this](const std::string& id, int w) -> Result<std::shared_ptr<independentCaptureBackend>> {
      {
        std::lock_guard lk(mu);
        calls.push_back({id, w});
      }
      while (hang.load() && (hangOnly.empty() || hangOnly == id) && !release.load()) {
        std::this_thread::sleep_for(1ms);
      }
      if (throwIt.load()) throw std::runtime_error("driver blew up");
      if (err) return fail(*err);
      auto b = std::make_shared<ScriptedBackend>();
      b->script = script;
      b->id = id;
      std::lock_guard lk(mu);
      last = b;
      return std::shared_ptr<independentCaptureBackend>(b);
    };
  }
};

TEST(CaptureWorkerConcurrency, FactoryOpensReadsAndEndsAsScripted) {
  // Widths come from a private copy of the table; a device missing from it opens with 0.
  Opener op;
  std::map<std::string, int> widths{{"left", 640}};
  auto factory = newIndependentCaptureFactory(op.fn(), widths, 2s);
  widths["left"] = 1280;
  widths["right"] = 320;
  auto ctx = CamContext::make();
  WorkerResult l = factory(ctx, "left", 3);
  WorkerResult r = factory(ctx, "right", 3);
  ASSERT_TRUE(l.worker && r.worker);
  EXPECT_FALSE(l.err || r.err);
  EXPECT_EQ(op.seen(), (std::vector<std::pair<std::string, int>>{{"left", 640}, {"right", 0}}));
  EXPECT_EQ(l.worker->Frames()->session(), "rig-3-left");
  l.worker->Stop();
  l.worker->Stop();  // once: the store is retired and the task ends
  r.worker->Stop();
  ASSERT_TRUE(l.worker->Done().waitFor(2s));
  ASSERT_TRUE(r.worker->Done().waitFor(2s));
  EXPECT_TRUE(l.worker->Frames()->closed());

  // Seven failed reads, a good one, seven more keep it running; eight in a row end it.
  std::vector<bool> script(7, false);
  script.push_back(true);
  script.insert(script.end(), 7, false);
  script.push_back(true);
  script.insert(script.end(), 8, false);
  op.script = script;
  WorkerResult w = factory(ctx, "left", 4);
  ASSERT_TRUE(w.worker && !w.err);
  ASSERT_TRUE(w.worker->Done().waitFor(5s));
  EXPECT_EQ(op.last->reads.load(), int(script.size()));
  EXPECT_EQ(op.last->closes.load(), 1);
}

TEST(CaptureWorkerConcurrency, RefusalsTimeoutsCancellationAndPanics) {
  Opener op;
  auto ctx = CamContext::make();
  const struct {
    const char* what;
    CaptureWorkerFactory f;
    std::string id;
  } bad[] = {{"no opener", newIndependentCaptureFactory({}, {}, 1s), "a"},
             {"zero timeout", newIndependentCaptureFactory(op.fn(), {}, 0s), "a"},
             {"no identity", newIndependentCaptureFactory(op.fn(), {}, 1s), ""}};
  for (const auto& c : bad) {
    WorkerResult r = c.f(ctx, c.id, 1);
    EXPECT_FALSE(r.worker) << c.what;
    ASSERT_TRUE(r.err) << c.what;
    EXPECT_EQ(r.err->message(), "invalid independent capture worker request") << c.what;
  }
  auto cancelled = CamContext::make();
  cancelled->cancel();
  WorkerResult none = newIndependentCaptureFactory(op.fn(), {}, 1s)(cancelled, "a", 1);
  EXPECT_FALSE(none.worker);
  ASSERT_TRUE(none.err);

  // An open that outlasts the timeout: the worker comes back with the timeout text; once the driver
  // returns, the camera is closed without a single read.
  op.hang = true;
  WorkerResult slow = newIndependentCaptureFactory(op.fn(), {}, 50ms)(ctx, "a", 1);
  ASSERT_TRUE(slow.worker && slow.err);
  EXPECT_EQ(slow.err->message(), kWorkerOpenTimeoutMsg);
  EXPECT_FALSE(slow.worker->Done().fired());
  op.release = true;
  ASSERT_TRUE(slow.worker->Done().waitFor(2s));
  EXPECT_EQ(op.last->reads.load(), 0);
  EXPECT_EQ(op.last->closes.load(), 1);

  // A context cancelled while the camera opens returns the worker with the context's error.
  op.release = false;
  auto ctx2 = CamContext::make();
  std::thread canceller([&] {
    std::this_thread::sleep_for(30ms);
    ctx2->cancel();
  });
  WorkerResult c = newIndependentCaptureFactory(op.fn(), {}, 5s)(ctx2, "a", 1);
  canceller.join();
  ASSERT_TRUE(c.worker && c.err);
  EXPECT_EQ(c.err->message(), errCanceled.message());
  op.release = true;
  ASSERT_TRUE(c.worker->Done().waitFor(2s));

  op.hang = false;
  op.throwIt = true;
  WorkerResult p = newIndependentCaptureFactory(op.fn(), {}, 2s)(ctx, "a", 1);
  ASSERT_TRUE(p.worker && p.err);
  EXPECT_EQ(p.err->message(), "independent camera worker panic: driver blew up");
  EXPECT_TRUE(p.worker->Done().waitFor(2s));
}

struct CaptureRigConcurrency : ::testing::Test {
  Opener op;
  void TearDown() override {
    op.release = true;
    for (int i = 0; i < 400 && captureRigs().reserved(); ++i) std::this_thread::sleep_for(5ms);
  }
  RigAcquired acquire(std::chrono::nanoseconds timeout = 2s, std::string left = "left", std::string right = "right") {
    return captureRigs().acquire(CamContext::make(), left, right, "dual-webcam-static-board",
                                 newIndependentCaptureFactory(op.fn(), {}, timeout));
  }
};

TEST_F(CaptureRigConcurrency, ReservesOneOrderedPairAndRetiresOnlyWhenTheWorkersEnd) {
  RigAcquired same = acquire(2s, "cam", "cam");
  EXPECT_FALSE(same.lease);
  EXPECT_EQ(same.err->message(), "invalid stereo rig request");
  EXPECT_FALSE(captureRigs().reserved());

  const CamTime t0 = std::chrono::steady_clock::now();
  RigAcquired a = acquire();
  ASSERT_TRUE(a.lease && !a.err);
  const std::uint64_t gen = a.lease->generation;
  EXPECT_EQ(acquire().err->message(), "stereo rig busy or retiring");
  // Pairs come only from the reserved devices in the reserved order.
  Result<captureStaticPair> p;
  for (int i = 0; i < 200; ++i) {
    p = a.lease->pair({"pat", t0, gen}, 0, 0, std::chrono::steady_clock::now(), 1s);
    if (p) break;
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->Left.DeviceID, "left");
  EXPECT_EQ(p->Right.DeviceID, "right");
  {
    std::lock_guard lk(a.lease->mu);
    std::swap(a.lease->devices[0], a.lease->devices[1]);
  }
  auto swapped = a.lease->pair({"pat", t0, gen}, 0, 0, std::chrono::steady_clock::now(), 1s);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error().message(), "pair does not match reserved ordered device identities");

  a.lease->stop();
  a.lease->stop();
  EXPECT_EQ(a.lease->pair({"pat", t0, gen}, 0, 0, std::chrono::steady_clock::now(), 1s).error().message(),
            "rig revoked");
  ASSERT_TRUE(a.lease->done.waitFor(2s));
  RigAcquired b = acquire();
  ASSERT_TRUE(b.lease && !b.err);
  EXPECT_EQ(b.lease->generation, gen + 1);
  b.lease->stop();
  ASSERT_TRUE(b.lease->done.waitFor(2s));
}

TEST_F(CaptureRigConcurrency, ALeftCameraThatHangsKeepsTheRigReservedUntilItsWorkerEnds) {
  op.hang = true;
  RigAcquired a = acquire(50ms);
  ASSERT_TRUE(a.lease);
  ASSERT_TRUE(a.err);
  EXPECT_EQ(a.err->message(), kWorkerOpenTimeoutMsg);
  EXPECT_EQ(op.seen().size(), 1u);  // the right camera was never opened
  {
    std::lock_guard lk(a.lease->mu);
    EXPECT_TRUE(a.lease->revoked);
  }
  EXPECT_EQ(a.lease->pair({"pat", std::chrono::steady_clock::now(), 1}, 0, 0, std::chrono::steady_clock::now(), 1s).error().message(),
            "rig revoked");
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(a.lease->done.fired());
  EXPECT_EQ(acquire().err->message(), "stereo rig busy or retiring");
  op.hang = false;
  op.release = true;
  ASSERT_TRUE(a.lease->done.waitFor(2s));
  RigAcquired b = acquire();
  ASSERT_TRUE(b.lease && !b.err);
  EXPECT_EQ(b.lease->generation, a.lease->generation + 1);
  b.lease->stop();
  ASSERT_TRUE(b.lease->done.waitFor(2s));
}

TEST_F(CaptureRigConcurrency, CancellingWhileTheRightCameraOpensRevokesTheLease) {
  op.hangOnly = "right";
  op.hang = true;
  auto ctx = CamContext::make();
  std::thread canceller([&] {
    for (;;) {
      {
        std::lock_guard lk(op.mu);
        if (op.calls.size() == 2) break;
      }
      std::this_thread::sleep_for(1ms);
    }
    ctx->cancel();
  });
  RigAcquired r = captureRigs().acquire(ctx, "left", "right", "dual-active-wall-3d",
                                        newIndependentCaptureFactory(op.fn(), {}, 5s));
  canceller.join();
  ASSERT_TRUE(r.lease && r.err);
  EXPECT_EQ(r.err->message(), "rig revoked while camera opened");
  std::shared_ptr<captureRigDevice> right;
  {
    std::lock_guard lk(r.lease->mu);
    right = r.lease->devices[1];
  }
  ASSERT_TRUE(right);
  EXPECT_TRUE(right->Frames()->closed());
  op.release = true;
  ASSERT_TRUE(r.lease->done.waitFor(2s));
}

TEST(RigFactoryChoice, OnlyTheExactPreviewJobGetsTheOpticsLock) {
  EXPECT_TRUE(rigUsesDualFactory("dual webcam preview"));
  for (const char* j : {"Dual webcam preview", "dual webcam 3D wall self-calibration", ""})
    EXPECT_FALSE(rigUsesDualFactory(j)) << j;
}

}  // namespace
}  // namespace lw
