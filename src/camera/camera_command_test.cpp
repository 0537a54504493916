#include "camera/camera_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "camera/camera_jobs.h"
#include "camera/camera_shared.h"
#include "testing/log_capture.h"
#include "testing/scripted_camera.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using testing::countOf;
using testing::LogCapture;

// A command that runs until released, reporting whether it was superseded at each look.
struct Holder {
  std::atomic<bool> started{false}, release{false};
  std::thread t;
  void start() {
    t = std::thread([this] {
      cameraCommand([this] {
        started = true;
        while (!release.load()) std::this_thread::sleep_for(1ms);
      });
    });
    while (!started.load()) std::this_thread::sleep_for(1ms);
  }
  void finish() {
    release = true;
    t.join();
  }
};

template <class F>
bool endsWithin(std::future<F>& f, std::chrono::milliseconds d) {
  return f.wait_for(d) == std::future_status::ready;
}

TEST(CameraCommandConcurrency, NewestWinsAndTheRunningOneReadsSuperseded) {
  LogCapture log;
  Holder a;
  a.start();
  EXPECT_FALSE(cameraCommandSuperseded());
  std::atomic<bool> ranB{false}, ranC{false};
  auto b = std::async(std::launch::async, [&] { cameraCommand([&] { ranB = true; }); });
  while (!cameraCommandSuperseded()) std::this_thread::sleep_for(1ms);  // from the moment B is asked
  EXPECT_FALSE(endsWithin(b, 300ms));                                    // B waits for A
  auto c = std::async(std::launch::async, [&] { cameraCommand([&] { ranC = true; }); });
  EXPECT_TRUE(endsWithin(b, 2s));  // B leaves as soon as C is asked
  EXPECT_FALSE(ranB.load());
  EXPECT_FALSE(endsWithin(c, 300ms));  // C waits for A
  EXPECT_TRUE(cameraCommandSuperseded());
  a.finish();
  ASSERT_TRUE(endsWithin(c, 2s));
  EXPECT_TRUE(ranC.load());
  EXPECT_EQ(cameraCommandActive(), 0u);
  EXPECT_EQ(log.text().find("camera command"), std::string::npos) << log.text();
}

TEST(CameraCommandConcurrency, StopAllDropsQueuedAndCancelledWaitersLeaveSilently) {
  setCalibrationStopHooks({});
  LogCapture log;
  Holder a;
  a.start();
  std::atomic<bool> queuedRan{false}, cancelledRan{false};
  Task queued = queueCameraCommand([&] { queuedRan = true; });
  CancelSource cs;
  auto waiting = std::async(std::launch::async, [&] { cameraCommandContext(cs.token(), [&] { cancelledRan = true; }); });
  std::this_thread::sleep_for(50ms);
  cs.cancel();
  EXPECT_TRUE(endsWithin(waiting, 2s));
  stopAllCalibrations();
  EXPECT_TRUE(cameraCommandSuperseded());
  a.finish();
  ASSERT_TRUE(queued.waitFor(2s));
  EXPECT_FALSE(queuedRan.load());
  EXPECT_FALSE(cancelledRan.load());
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, kStopAllMsg), 1) << t;
  EXPECT_EQ(countOf(t, "New camera command"), 0) << t;

  // Stop-all with nothing running: no command is active and none reads superseded; the next one runs.
  (void)focusAssistStop().tryTake();
  std::vector<std::string> calls;
  CalibrationStopHooks h;
  h.dualCancel = [&] { calls.push_back("dual"); };
  h.calibrationStop = [&] { calls.push_back("calibration"); };
  h.dropReachPermit = [&] { calls.push_back("reach"); };
  h.advancedDotSet = [&](const std::string& s) { calls.push_back(s); };
  setCalibrationStopHooks(h);
  const auto before = cameraCommandNow();
  stopAllCalibrations();
  setCalibrationStopHooks({});
  EXPECT_EQ(cameraCommandNow().ticket, before.ticket + 1);
  EXPECT_EQ(cameraCommandNow().epoch, before.epoch + 1);
  EXPECT_FALSE(cameraCommandSuperseded());
  EXPECT_EQ(calls, (std::vector<std::string>{"dual", "calibration", "reach", kAdvancedDotStoppingMsg}));
  EXPECT_TRUE(focusAssistStop().tryTake());
  bool ran = false;
  cameraCommand([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(CameraCommandConcurrency, AThrowingCommandStillClearsActiveAndLock) {
  EXPECT_THROW(cameraCommand([] { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(cameraCommandActive(), 0u);
  EXPECT_FALSE(cameraCommandSuperseded());
  bool ran = false;
  cameraCommand([&] { ran = true; });  // the lock is free again at once
  EXPECT_TRUE(ran);
}

TEST(CameraCommandConcurrency, CleanupTimeoutAfterThirtySecondsAsksHandOverOnce) {
  std::vector<std::string> busy;
  std::mutex busyMu;
  CameraJobHooks hooks;
  hooks.busy = [&](const std::string& holder, const std::string& req) {
    std::lock_guard lk(busyMu);
    busy.push_back(holder + ">" + req);
  };
  setCameraJobHooks(hooks);
  LogCapture log;
  Holder a;
  a.start();
  FakeClock clock;
  const auto t0 = clock.now();
  bool ran = false;
  {
    testing::ClockPump pump(clock);
    cameraCommand([&] { ran = true; }, clock);
  }
  EXPECT_FALSE(ran);
  EXPECT_GE(clock.now() - t0, 30s);
  EXPECT_LT(clock.now() - t0, 31s);
  a.finish();
  setCameraJobHooks({});
  EXPECT_EQ(countOf(log.text(), kCameraSlotTimeoutMsg), 1) << log.text();
  std::lock_guard lk(busyMu);
  EXPECT_EQ(busy, std::vector<std::string>{">new camera command"});  // no job held: an empty holder name
}

}  // namespace
}  // namespace lw
