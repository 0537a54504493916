#include "camera/camera_session.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/clock.h"
#include "camera/camera_frames_use.h"
#include "camera/capture_frames.h"
#include "platform/camera_device.h"
#include "testing/log_capture.h"
#include "testing/scripted_camera.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using testing::ClockPump;
using testing::countOf;
using testing::LogCapture;
using testing::ScriptedCameraSystem;
using testing::Script;

struct SessionFixture : ::testing::Test {
  FakeClock clk;
  Script script;
  std::shared_ptr<CameraSystem> prev;
  std::unique_ptr<ClockPump> pump;
  void SetUp() override {
    setCameraClock(&clk);
    prev = setCameraSystem(std::make_shared<ScriptedCameraSystem>(script, clk));
    camIndex = 0;
    pump = std::make_unique<ClockPump>(clk);
  }
  void TearDown() override {
    script.closeTakes = 0ns;
    stopCamera();
    for (int i = 0; i < 2000 && !camDriverReleased(); ++i) std::this_thread::sleep_for(1ms);
    pump.reset();
    setCameraSystem(prev);
    setCameraClock(nullptr);
    camIndex = -1;
  }
};

TEST_F(SessionFixture, SecondStartJoinsTheRunningSession) {
  auto a = startCameraLease();
  ASSERT_TRUE(a) << a.error().message();
  EXPECT_TRUE(a->created);
  EXPECT_EQ(a->session->captureID.size(), 32u);
  EXPECT_GT(a->session->w, 0);
  auto b = startCameraLease();
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->created);
  EXPECT_EQ(a->session, b->session);
  stopCameraOwned(std::make_shared<camSession>());  // not the running one: nothing happens
  EXPECT_EQ(camRunningSession(), a->session);
  // The store carries the camera's identity.
  captureDeviceFrame f;
  for (int i = 0; i < 1000 && !a->session->frames->snapshot(f); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(f.DeviceID, "usb:vid_1234&pid_5678&mi_00#sim1");
  stopCamera();
  EXPECT_FALSE(a->session->frames->snapshot(f));
}

TEST_F(SessionFixture, SlowDriverReleaseBlocksNewSessionsUntilItEnds) {
  auto a = startCamera();
  ASSERT_TRUE(a);
  const std::string firstID = (*a)->captureID;
  script.closeTakes = 6s;
  LogCapture log;
  const auto t0 = clk.now();
  stopCamera();
  const auto took = clk.now() - t0;
  EXPECT_GE(took, 4s);
  EXPECT_LT(took, 5s);
  EXPECT_EQ(countOf(log.text(), "Camera driver did not answer the stop within 4 s - left it behind and its frames "
                                "are now ignored. If this repeats, unplug and replug the camera."),
            1);
  auto b = startCamera();
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "previous camera worker is still releasing the driver; no new capture was opened");
  clk.sleepFor(2500ms);
  script.closeTakes = 0ns;
  auto c = startCamera();
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_NE((*c)->captureID, firstID);
}

TEST_F(SessionFixture, NoFramesFailsTheStartAfterFiveSeconds) {
  script.noFrames = true;
  const auto t0 = clk.now();
  auto s = startCamera();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "the camera connected but no readable frames arrived (format not RGB24/YUY2?)");
  EXPECT_GE(clk.now() - t0, 4900ms);
  EXPECT_EQ(camRunningSession(), nullptr);
}

TEST_F(SessionFixture, RepeatedReadErrorsEndTheSessionAndTheNextStartIsFresh) {
  auto a = startCamera();
  ASSERT_TRUE(a);
  LogCapture log;
  script.errors = 101;
  for (int i = 0; i < 20000 && camSessionAlive(**a); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(camSessionAlive(**a));
  EXPECT_EQ(countOf(log.text(), "ERROR camera: device error"), 1) << log.text();
  EXPECT_EQ(countOf(log.text(), "Camera: no frames after repeated driver errors - the camera session ended."), 1);
  auto b = startCamera();
  ASSERT_TRUE(b) << b.error().message();
  EXPECT_NE(*b, *a);
  EXPECT_EQ(countOf(log.text(), "Camera: the previous session's reader had already stopped - opening a fresh "
                                "session."),
            1);
}

TEST_F(SessionFixture, GrayFramesSkipFramesOfThePreviousPattern) {
  auto a = startCamera();
  ASSERT_TRUE(a);
  for (int round = 0; round < 20; ++round) {
    script.value = 10 * (round % 2);
    script.newValue = 100 + round;
    patMarkAt(clk.now());
    const CamTime mark = clk.now();
    // The new pattern reaches the camera 60 ms after the mark; earlier frames still show the old one.
    script.flipAtNs = (mark + 60ms).time_since_epoch().count();
    auto g = grayFrames(3);
    ASSERT_TRUE(g) << g.error().message();
    ASSERT_EQ(g->px.size(), std::size_t(script.w) * script.h);
    EXPECT_EQ(g->px[0], float(100 + round)) << round;
    EXPECT_GE(camLatest().lastFrameAt, mark);
    script.value = 100 + round;
  }
}

TEST(CameraStamp, RunningAverageOfFrameIntervals) {
  // Drives the stamp directly: 30 ms frames, then one 40 ms gap gives 32 ms; a 1.5 s gap changes nothing.
  camResetSlotForTesting();
  const CamTime t0 = CamTime(std::chrono::seconds(100));
  camStampAt(t0);
  camStampAt(t0 + 30ms);
  camStampAt(t0 + 60ms);
  EXPECT_EQ(camFrameInterval(), 30'000'000);
  camStampAt(t0 + 100ms);
  EXPECT_EQ(camFrameInterval(), 32'000'000);
  camStampAt(t0 + 1600ms);
  EXPECT_EQ(camFrameInterval(), 32'000'000);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(CameraSessionConcurrency, StartStopAndSnapshotsRace) {
  SimulatedCamera c;
  c.name = "race";
  c.w = 32;
  c.h = 24;
  c.fps = 500;
  c.frame = [](std::uint64_t n, std::vector<std::uint8_t>& bgr) {
    std::fill(bgr.begin(), bgr.end(), std::uint8_t(n));
    return true;
  };
  auto prev = setCameraSystem(makeHeadlessCameraSystem({c}));
  camIndex = 0;
  std::atomic<bool> stop{false};
  std::vector<std::thread> ts;
  for (int k = 0; k < 2; ++k) {
    ts.emplace_back([&] {
      for (int i = 0; i < 15 && !stop; ++i) {
        auto l = startCameraLease();
        if (l && l->created && i % 2) stopCameraOwned(l->session);
      }
    });
  }
  ts.emplace_back([&] {
    for (int i = 0; i < 10; ++i) {
      stopCamera();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ts.emplace_back([&] {
    while (!stop) {
      CamFrameView f = camLatest();
      if (f.gray) EXPECT_EQ(f.gray->size(), std::size_t(f.w) * f.h);
      if (auto s = camRunningSession()) {
        captureDeviceFrame fr;
        if (s->frames->snapshot(fr)) EXPECT_EQ(fr.BGR.size(), fr.Gray.size() * 3);
      }
      (void)snapshotColor;  // the PNG writer is exercised end to end elsewhere
    }
  });
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) ts[i].join();
  stop = true;
  ts.back().join();
  stopCamera();
  for (int i = 0; i < 2000 && !camDriverReleased(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  setCameraSystem(prev);
  camIndex = -1;
}

}  // namespace
}  // namespace lw
