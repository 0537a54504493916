#include "camera/camera_jobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "base/clock.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using testing::countOf;
using testing::LogCapture;

struct JobsFixture : ::testing::Test {
  std::vector<std::string> busyCalls, paused;
  bool acceptAll = true;
  void SetUp() override {
    CameraJobHooks h;
    h.busy = [this](const std::string& holder, const std::string& req) { busyCalls.push_back(holder + ">" + req); };
    h.acquire = [this](const std::string&) { return acceptAll; };
    h.pauseShow = [this](const std::string& r) { paused.push_back(r); };
    setCameraJobHooks(std::move(h));
  }
  void TearDown() override {
    if (camJobRunning()) camJobEnd();
    setCameraJobHooks({});
    setCameraJobClock(nullptr);
  }
};

TEST_F(JobsFixture, PassiveClaimsGiveUpSilently) {
  LogCapture log;
  ASSERT_TRUE(camJobStart("calibration"));
  EXPECT_EQ(paused, std::vector<std::string>{"calibration"});
  EXPECT_TRUE(cameraJobMeasuring());
  EXPECT_EQ(capProgressRaw(), 0);
  EXPECT_FALSE(camJobStartWait("Vesper Calibrate camera restore", 30s));
  EXPECT_FALSE(camJobStart("rig check"));
  EXPECT_TRUE(busyCalls.empty());
  EXPECT_EQ(log.text().find("busy"), std::string::npos) << log.text();
  EXPECT_EQ(camJobStatus().name, "calibration");
}

TEST_F(JobsFixture, WaitZeroAsksOnceAndGivesUp) {
  LogCapture log;
  ASSERT_TRUE(camJobStart("the live view"));
  EXPECT_FALSE(cameraJobMeasuring());
  EXPECT_FALSE(camJobStartWait("calibration", 0s));
  EXPECT_EQ(busyCalls, std::vector<std::string>{"the live view>calibration"});
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, "The camera is busy with the live view - waiting up to 0 seconds for it to finish..."), 1) << t;
  EXPECT_EQ(countOf(t, "The camera is still busy with the live view. Wait for it to finish (or stop it), then try "
                       "again."),
            1);
  EXPECT_EQ(camJobStatus().name, "the live view");
  camJobEnd();
  EXPECT_FALSE(camJobRunning());
  EXPECT_EQ(capProgressRaw(), -1);
}

TEST_F(JobsFixture, RefusedHandOverFreesTheJob) {
  acceptAll = false;
  EXPECT_FALSE(camJobStart("calibration"));
  EXPECT_FALSE(camJobRunning());
  EXPECT_FALSE(cameraJobMeasuring());
  EXPECT_TRUE(paused.empty());
}

TEST_F(JobsFixture, WaiterGetsTheCameraOrStopsWhenSuperseded) {
  FakeClock clk;
  setCameraJobClock(&clk);
  ASSERT_TRUE(camJobStart("the live view"));
  bool got = false;
  std::thread t([&] { got = camJobStartWait("structured-light scan", 5s); });
  while (clk.sleepers() == 0) std::this_thread::yield();
  camJobEnd();
  clk.advance(200ms);
  t.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(cameraJobMeasuring());
  camJobEnd();

  // A newer camera command while a claim waits ends it at its next poll.
  std::atomic<bool> newer{false};
  CameraJobHooks h;
  h.superseded = [&] { return newer.load(); };
  setCameraJobHooks(std::move(h));
  ASSERT_TRUE(camJobStart("the live view"));
  LogCapture log;
  std::thread w([&] { got = camJobStartWait("calibration", 30s); });
  while (clk.sleepers() == 0) std::this_thread::yield();
  newer = true;
  clk.advance(200ms);
  w.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(countOf(log.text(), "calibration stopped while waiting for camera cleanup."), 1) << log.text();
  EXPECT_FALSE(camJobStartWait("calibration", 30s));
  EXPECT_EQ(countOf(log.text(), "calibration skipped: a newer camera command stopped this workflow."), 1);
}

TEST(CameraJobs, NamesAndGauge) {
  EXPECT_TRUE(cameraJobMeasures("structured-light scan"));
  EXPECT_TRUE(cameraJobMeasures("Fix drift"));
  EXPECT_TRUE(cameraJobMeasures("WLED LED position measurement"));
  EXPECT_FALSE(cameraJobMeasures("closing the live view"));
  EXPECT_FALSE(cameraJobMeasures("another camera job"));
  EXPECT_TRUE(cameraJobPassive("Pumpkin camera change watch"));
  EXPECT_FALSE(cameraJobPassive("pumpkin camera change watch"));
  struct {
    double f;
    int want;
  } cases[] = {{-3, 0}, {1.7, 1000}, {0.12345, 123}, {0.9996, 1000}, {std::nan(""), 0}};
  for (auto c : cases) {
    capProgress(c.f);
    EXPECT_EQ(capProgressRaw(), c.want) << c.f;
  }
  capProgressIdle();
  EXPECT_FALSE(capProgressFrac().set);
}

}  // namespace
}  // namespace lw
