#include "calibration/dots/calib_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "calibration/calibration_state.h"
#include "calibration/scan/win_scan_io.h"
#include "camera/camera_frames_use.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

constexpr const char* kStopped = "Calibration stopped. Nothing was changed; your previous calibration is still in use.";

bool patternOff() {
  std::lock_guard lk(showOutput().presMu);
  return !patternState().valueLocked().on && showOutput().presTok == PatternToken{} && !patternShown();
}

// A stop asked for while the run shows a pattern ends the run at its next wait or camera read with the
// guard's line; the pattern, the drawn token and the show flag are cleared and the stop function ran.
TEST(CalibGuard, AStopEndsTheRunAtItsNextWaitOrCameraRead) {
  for (bool inGray : {false, true}) {
    testing::LogCapture cap;
    int stops = 0;
    const Status st = calGuardedRun("Calibration", [&] { ++stops; }, [&]() -> Status {
      scanIO io = winScanIO();
      PatternToken t;
      t.RunID = 3;
      io.showToken(t);
      io.White();
      {
        std::lock_guard lk(showOutput().presMu);
        showOutput().presTok = t;
      }
      stopCalibration();
      if (inGray) {
        auto g = io.Gray(5);
        if (!g) return std::unexpected(g.error());
        return {};
      }
      return io.Sleep(std::chrono::milliseconds(5));
    });
    ASSERT_FALSE(st);
    EXPECT_TRUE(errorIs(st.error(), errCalStopped));
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(patternOff());
    EXPECT_FALSE(calRunning());
    const std::string log = cap.text();
    EXPECT_EQ(testing::countOf(log, "Stopping calibration..."), 1) << log;
    EXPECT_EQ(testing::countOf(log, kStopped), 1) << log;
  }
}

TEST(CalibGuard, EveryWayOutEndsInAtMostOneLine) {
  const struct {
    const char* what;
    std::function<Status()> body;
    const char* line;  // empty: none
  } cases[] = {
      {"finished", [] { return Status{}; }, ""},
      {"stopped", [] { return Status(fail(errCalStopped)); }, kStopped},
      {"camera lost, no session", [] { return Status(fail(wrapError("grey frames: camera lost", errCamLost))); },
       "Calibration stopped: no camera session was running, so no pictures arrived. Nothing was changed."},
      {"own failure", [] { return Status(fail("the wall is too bright")); }, ""},
      {"fault", []() -> Status { throw std::runtime_error("index out of range"); }, "PANIC in Calibration"},
  };
  for (const auto& c : cases) {
    testing::LogCapture cap;
    (void)calGuardedRun("Calibration", {}, c.body);
    const std::string log = cap.text();
    EXPECT_EQ(testing::countOf(log, "Calibration stopped"), std::string(c.line).rfind("Calibration stopped", 0) == 0 ? 1 : 0)
        << c.what << ": " << log;
    if (*c.line) EXPECT_EQ(testing::countOf(log, c.line), 1) << c.what << ": " << log;
    EXPECT_FALSE(calRunning()) << c.what;
  }
}

TEST(CalibGuard, ASecondGuardedRunKeepsTheFirstOnesStop) {
  testing::LogCapture cap;
  stopCalibration();
  EXPECT_NE(cap.text().find("No calibration is running."), std::string::npos);
  CalGuardEnd first = calGuardStop("Scan", {});
  EXPECT_TRUE(calCheckStop()) << "a stop asked for before the run does not carry over";
  stopCalibration();
  CalGuardEnd second = calGuardStop("Calibration", {});
  EXPECT_FALSE(calCheckStop());
  second(Status{});
  EXPECT_TRUE(calRunning());
  EXPECT_FALSE(calCheckStop());
  first(Status{});
  EXPECT_FALSE(calRunning());
  EXPECT_TRUE(calCheckStop());
}

TEST(CalibGuard, ASupersededCameraCommandStopsTheRun) {
  bool superseded = false;
  setCalStopHook([&] { return superseded; });
  EXPECT_TRUE(calCheckStop());
  superseded = true;
  EXPECT_FALSE(calCheckStop());
  setCalStopHook({});
}

TEST(CalibGuard, FlowsKeepCalibrationActiveAndPauseTheShow) {
  std::vector<std::string> pauses;
  setCalPauseHook([&](const std::string& r) { pauses.push_back(r); });
  EXPECT_FALSE(calibrationActive());
  auto a = calibrationFlowBegin("fresh calibration");
  auto b = calibrationFlowBegin("local calibration accepted");
  a();
  a();  // an end function counts once
  EXPECT_TRUE(calibrationActive());
  b();
  EXPECT_FALSE(calibrationActive());
  CalGuardEnd end = calGuardStop("Calibration", {});
  EXPECT_FALSE(calibrationActive()) << "a guarded run alone is not an active calibration";
  end(Status{});
  setCalPauseHook({});
  EXPECT_EQ(pauses, (std::vector<std::string>{"fresh calibration", "local calibration accepted", "Calibration"}));
}

}  // namespace
}  // namespace lw
