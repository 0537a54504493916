#include "app/control_hooks.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "calibration/calibration_state.h"
#include "base/data_dir.h"
#include "camera/camera_command.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"
#include "control/ctl_commands.h"
#include "platform/headless_window_system.h"
#include "render/player.h"
#include "render/projector_window.h"
#include "render/show_output.h"
#include "base/settings.h"
#include "testing/temp_dir.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

// A player of a one-scene project.
void showOneScene(App& a) {
  auto p = std::make_shared<Project>();
  p->scenes.emplace();
  p->scenes->push_back(Scene{});
  a.pl.store(newPlayer(p, {}));
}

// The control commands see the program's calibration flag and camera-job slot, the reset stand-in reports
// in the log what it could not do, and calibration is refused as unavailable.
TEST(ControlHooks, CommandsSeeTheCalibrationAndCameraState) {
  testing::LogCapture cap;
  App a;
  auto p = std::make_shared<Project>();
  p->scenes.emplace();
  p->scenes->push_back(Scene{});
  p->map.mode = "identity";
  a.pl.store(newPlayer(p, {}));
  auto host = makeCtlHost(a);

  EXPECT_EQ(ctlFullStatus(*host).CalibStatus, "identity");
  bool job = true;
  a.services.camJobRunning = [&job] { return job; };
  EXPECT_EQ(ctlFullStatus(*host).CalibStatus, "busy");
  EXPECT_EQ(ctlApply(*host, "calibrate", 0).Message, "camera/calibration already busy");
  job = false;
  setCalibrationActive(true);
  EXPECT_TRUE(ctlFullStatus(*host).CalibrationActive);
  EXPECT_EQ(ctlApply(*host, "exposure_lock", 0).Message, "camera job owns exposure");
  setCalibrationActive(false);

  const auto before = cameraCommandNow().ticket;
  EXPECT_TRUE(ctlApply(*host, "calib_stop", 0).Ok);
  EXPECT_NE(cameraCommandNow().ticket, before);  // queued camera work is superseded
  auto reset = ctlApply(*host, "calib_reset", 0);
  EXPECT_FALSE(reset.Ok);
  EXPECT_EQ(reset.Message, "reset cancelled or failed; inspect app log");
  EXPECT_EQ(ctlApply(*host, "exposure_lock", 0).Message,
            "Camera controls unavailable on this capture path; no lock verified.");
  // Without a calibration engine nothing is accepted and nothing claims to run.
  for (const char* c : {"calibrate", "calibrate_super"}) {
    const ctlStatus s = ctlApply(*host, c, 0);
    EXPECT_FALSE(s.Ok) << c;
    EXPECT_FALSE(s.CalibrationActive) << c;
    EXPECT_EQ(s.Message, kCalibrationUnavailableMsg) << c;
  }
  EXPECT_FALSE(calibrationActive());
  EXPECT_NE(cap.text().find("Stop all calibrations requested."), std::string::npos);
}

// "projector_open" and "projector_close" open and close the real projector window on the selected display.
TEST(ControlHooks, ProjectorCommandsOpenAndCloseTheWindow) {
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  auto ws = std::make_unique<HeadlessWindowSystem>();
  ws->setDisplays({Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                   Monitor{1920, 0, 320, 180, "DISPLAY2", false, "proj"}});
  auto prevWs = setWindowSystem(std::move(ws));
  ShowOutput& out = showOutput();
  out.dataDir = dir.path();
  out.settings = &store;
  out.selectedDisplay = 1;

  App a;
  showOneScene(a);
  auto host = makeCtlHost(a);
  host->post = [](std::function<void()> fn) { fn(); };

  EXPECT_FALSE(ctlFullStatus(*host).ProjOpen);
  EXPECT_TRUE(ctlApply(*host, "projector_open", 0).Ok);
  EXPECT_TRUE(ctlFullStatus(*host).ProjOpen);
  const WindowId w = out.proj.load();
  EXPECT_TRUE(ctlApply(*host, "projector_open", 0).Ok);  // already open: the same window stays
  EXPECT_EQ(out.proj.load(), w);
  EXPECT_TRUE(ctlApply(*host, "projector_close", 0).Ok);
  EXPECT_FALSE(ctlFullStatus(*host).ProjOpen);

  if (out.proj.load()) closeProjector(out);
  out.settings = nullptr;
  out.selectedDisplay = -1;
  setWindowSystem(std::move(prevWs));
}

// With a camera session running, "exposure_lock" holds the camera's settings and reports what it held;
// "exposure_unlock" puts them back.
TEST(ControlHooks, ExposureLockReportsTheRealLock) {
  testing::TempDir dir;
  setDataDirForTest(dir.path());
  SimulatedCamera cam;
  cam.name = "Lock cam";
  cam.path = "\\\\?\\usb#vid_1234&pid_0042&mi_00#lock#{v4l}";
  cam.controls = typicalWebcamControls();
  cam.frame = [](std::uint64_t, std::vector<std::uint8_t>&) { return true; };
  auto prev = setCameraSystem(makeHeadlessCameraSystem({cam}));
  camIndex = 0;
  ASSERT_TRUE(startCamera());
  App a;
  showOneScene(a);
  auto host = makeCtlHost(a);
  auto exposureMode = [&] {
    std::lock_guard lk(cam.controls->mu);
    return cam.controls->table.at(camctl::kExposureAuto).value;
  };
  testing::LogCapture cap;
  const ctlStatus locked = ctlApply(*host, "exposure_lock", 0);
  EXPECT_TRUE(locked.Ok);
  EXPECT_EQ(locked.Message, "Scan camera lock: exposure held at current value; focus held at current value; white "
                            "balance held at current value; gain held at current value");
  EXPECT_EQ(exposureMode(), camctl::kExposureModeManual);
  (void)ctlApply(*host, "exposure_unlock", 0);
  EXPECT_EQ(exposureMode(), camctl::kExposureModeAperture);
  EXPECT_EQ(testing::countOf(cap.text(), "Scan camera settings restored: exposure, focus, white balance, gain."), 1);
  stopCamera();
  camIndex = -1;
  setCameraSystem(prev);
  setDataDirForTest({});
}

}  // namespace
}  // namespace lw
