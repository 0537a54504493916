#include "app/camera_wiring.h"

#include <gtest/gtest.h>

#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "testing/log_capture.h"
#include "testing/scripted_camera.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

TEST(CameraHandOver, MeasuringJobsStopTheSessionAndRefuseWhenTheDriverHangs) {
  FakeClock clk;
  testing::Script script;
  setCameraClock(&clk);
  auto prev = setCameraSystem(std::make_shared<testing::ScriptedCameraSystem>(script, clk));
  camIndex = 0;
  {
    testing::ClockPump pump(clk);
    CameraJobHooks h;
    h.acquire = cameraHandOver;
    setCameraJobHooks(h);

    auto s = startCamera();
    ASSERT_TRUE(s);
    ASSERT_TRUE(camJobStart("the live view"));  // the live view keeps the running session
    EXPECT_EQ(camRunningSession(), *s);
    camJobEnd();

    testing::LogCapture log;
    script.closeTakes = 6s;
    EXPECT_FALSE(camJobStart("calibration"));
    EXPECT_EQ(testing::countOf(log.text(), "Camera handover refused: the previous camera driver has not released. No "
                                           "new command started."),
              1)
        << log.text();
    EXPECT_FALSE(camJobRunning());
    EXPECT_EQ(camRunningSession(), nullptr);
    EXPECT_FALSE(camJobStart("structured-light scan"));  // still releasing
    EXPECT_EQ(testing::countOf(log.text(), "Camera handover refused: previous camera worker still owns its driver. "
                                           "Nothing new started."),
              1);
    for (int i = 0; i < 5000 && !camDriverReleased(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(camJobStart("calibration"));
    EXPECT_TRUE(cameraJobMeasuring());
    camJobEnd();
    setCameraJobHooks({});
  }
  setCameraSystem(prev);
  setCameraClock(nullptr);
  camIndex = -1;
}

}  // namespace
}  // namespace lw
