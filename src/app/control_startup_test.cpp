#include "app/control_startup.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/app.h"
#include "app/camera_check.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"
#include "platform/headless_window_system.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Cameras that are only listed (opening one fails).
class ListedCameras final : public CameraSystem {
 public:
  explicit ListedCameras(std::vector<CameraEntry> e) : entries_(std::move(e)) {}
  std::vector<CameraEntry> list() override { return entries_; }
  Result<std::unique_ptr<CameraDevice>> open(const CameraEntry&) override { return fail("unplugged"); }
  Result<std::unique_ptr<CameraDevice>> openCompat(const CameraEntry&) override { return fail("unplugged"); }

 private:
  std::vector<CameraEntry> entries_;
};

std::string port(int n) { return "\\\\?\\usb#vid_1234&pid_5678&mi_00#port" + std::to_string(n) + "#{v4l}"; }
std::string idOf(int n) { return "usb:vid_1234&pid_5678&mi_00#port" + std::to_string(n); }

// Waits (at most 5 s) for a log line that starts with prefix; the lines read are kept in seen.
bool waitLogged(const std::string& prefix, std::vector<std::string>& seen) {
  for (int i = 0; i < 500; ++i) {
    for (auto& l : testing::takeLogLines()) seen.push_back(std::move(l));
    for (const auto& l : seen) {
      if (l.starts_with(prefix)) return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class ControlStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    hs = new HeadlessWindowSystem();
    prev = setWindowSystem(std::unique_ptr<WindowSystem>(hs));
    resetUiStateForTesting();
    uiServices() = UiServices{};
    a.settingsOverride = &store;
    a.dataDir = dir.path();
    testing::takeLogLines();
  }
  void TearDown() override {
    if (a.contentCancel) a.contentCancel();
    for (int i = 0; i < 500 && a.contentWG.load() > 0; ++i) std::this_thread::sleep_for(5ms);
    setCameraSystem(prevCams);
    uiServices() = UiServices{};
    setWindowSystem(std::move(prev));
  }
  void cameras(std::vector<CameraEntry> e) { prevCams = setCameraSystem(std::make_shared<ListedCameras>(std::move(e))); }
  int camSel() {
    std::lock_guard g(uiSt().mu);
    return uiSt().camSel;
  }

  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prev;
  std::shared_ptr<CameraSystem> prevCams = setCameraSystem(std::make_shared<ListedCameras>(std::vector<CameraEntry>{}));
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  App a;
};

TEST(MonSel, TheNamedDisplayElseTheFirstSecondaryElseTheFirst) {
  const Monitor main{0, 0, 1920, 1080, "DISPLAY1", true, ""}, side{0, 0, 1280, 720, "DISPLAY2", false, ""},
      third{0, 0, 800, 600, "DISPLAY3", false, ""};
  EXPECT_EQ(pickMonSel({main, side}, ""), 1);
  EXPECT_EQ(pickMonSel({main, side, third}, ""), 1);
  EXPECT_EQ(pickMonSel({main, side, third}, "DISPLAY3"), 2);
  EXPECT_EQ(pickMonSel({main, side}, "DISPLAY9"), 0);
  EXPECT_EQ(pickMonSel({main}, ""), 0);
  EXPECT_EQ(pickMonSel({}, ""), 0);
}

TEST_F(ControlStartup, TheGpuPreferenceIsWrittenOnceAndTheFeedLoopEndsAtItsNextWait) {
  FakeClock clock;
  std::atomic<int> feeds{0};
  uiServices().content.packFeedAutoRun = [&](const CancelToken&, const fs::path& d) {
    EXPECT_EQ(d, dir.path() / "content");
    ++feeds;
  };
  int wants = 0;
  a.startup.gpuSetWant = [&](bool on) { wants += on; };
  controlStartupDuties(a, clock);
  EXPECT_TRUE(store.get().PhysGPUStartupV288);
  EXPECT_TRUE(store.get().PhysGPU);
  EXPECT_EQ(wants, 1);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(), "GPU mode: checking supported physics at startup; CPU remains "
                                                       "active unless GPU benchmark passes."));
  fs::remove(store.path());
  if (a.contentCancel) a.contentCancel();
  for (int i = 0; i < 500 && a.contentWG.load() > 0; ++i) std::this_thread::sleep_for(5ms);
  controlStartupDuties(a, clock);
  EXPECT_FALSE(fs::exists(store.path()));  // the preference is not applied twice

  for (int i = 0; i < 500 && (feeds.load() < 2 || clock.sleepers() < 1); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(feeds.load(), 2);  // once at each start
  clock.advance(6h);
  for (int i = 0; i < 500 && feeds.load() < 3; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(feeds.load(), 3);
  for (int i = 0; i < 500 && a.contentWG.load() > 1; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(a.contentWG.load(), 1);  // the feed check of this start ended; the timer job waits again
  a.contentCancel();
  for (int i = 0; i < 500 && a.contentWG.load() > 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(a.contentWG.load(), 0);
  EXPECT_EQ(feeds.load(), 3);
}

TEST_F(ControlStartup, ANameOnlyRecordIsStampedAndTwoMatchesSelectNone) {
  cameras({{"Front cam", port(1), "/dev/video0"}});
  store.update([](nativeSettings& s) { s.Camera = "0: Front cam"; });
  cameraStartupRecall(a);
  EXPECT_EQ(store.get().CameraID, idOf(1));
  EXPECT_EQ(camSel(), 0);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Camera: remembered device id stamped onto \"Front cam\" (was a name-only record)."));

  cameras({{"Front cam", port(1), "/dev/video0"}, {"Front cam", port(2), "/dev/video2"}});
  store.update([](nativeSettings& s) { s.CameraID.clear(); });
  cameraStartupRecall(a);
  EXPECT_EQ(camSel(), -1);
  EXPECT_EQ(camIndex.load(), -1);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Camera: \"Front cam\" matches several connected cameras and cannot prove which one it is "
                              "- none auto-selected. Pick it on the Camera page."));
}

TEST_F(ControlStartup, APortMoveIsConfirmedOrQuarantinedForGood) {
  cameras({{"Front cam", port(2), "/dev/video0"}});
  camProfile old;
  old.CamRes = {1920, 1080};
  old.Seen = "2026-10-01";
  store.update([&](nativeSettings& s) {
    s.Camera = "0: Front cam";
    s.CameraID = idOf(1);
    s.CamProfiles[idOf(1)] = old;
  });
  hs->scriptAnswers({kBoxNo});
  cameraStartupRecall(a);
  EXPECT_EQ(store.get().CamRejectedID, std::vector<std::string>{idOf(2)});
  EXPECT_EQ(store.get().CameraID, idOf(1));
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Camera: device id declined for \"Front cam\" - quarantined as not-your-camera. Your old "
                              "binding stays untouched, this camera will not reuse the old calibration, and it can "
                              "start fresh with its own Auto align."));
  ASSERT_EQ(hs->boxes().size(), 1u);
  EXPECT_EQ(hs->boxes()[0].title, "Camera on a new USB port?");
  cameraStartupRecall(a);  // the next start no longer asks
  EXPECT_EQ(hs->boxes().size(), 1u);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Camera: the remembered camera \"Front cam\" is not connected or cannot prove its identity "
                              "- using 0: Front cam instead. Pick the right one on the Camera page if that is wrong."));

  store.update([](nativeSettings& s) { s.CamRejectedID.clear(); });
  hs->scriptAnswers({kBoxYes});
  cameraStartupRecall(a);
  const nativeSettings st = store.get();
  EXPECT_EQ(st.CameraID, idOf(2));
  EXPECT_EQ(st.CamIDAliases.at(idOf(1)), idOf(2));
  EXPECT_TRUE(st.CamProfiles.contains(idOf(2)));
  EXPECT_EQ(camSel(), 0);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Camera: \"Front cam\" confirmed on its new device id - lens profile and calibration "
                              "binding moved with it (recorded as a confirmed move)."));

  // The new id already holds a fresher profile: the note says the fresher one was kept.
  camProfile fresher = old;
  fresher.Seen = "2026-12-01";
  store.update([&](nativeSettings& s) {
    s.CameraID = idOf(1);
    s.CamIDAliases.clear();
    s.CamProfiles = {{idOf(1), old}, {idOf(2), fresher}};
  });
  hs->scriptAnswers({kBoxYes});
  cameraStartupRecall(a);
  EXPECT_TRUE(testing::logged(testing::takeLogLines(),
                              "Camera: \"Front cam\" confirmed on its new device id - calibration binding moved with "
                              "it, and this device id already had a lens profile at least as fresh - that fresher "
                              "measurement was kept (the older duplicate was dropped) (recorded as a confirmed move)."));
}

TEST_F(ControlStartup, SetCameraRemembersAListedCameraAndAlwaysQueuesATest) {
  cameras({{"Front cam", port(1), "/dev/video0"}, {"Garage cam", port(2), "/dev/video2"}});
  uiSt().camSwap({"0: Front cam", "2: Garage cam"}, {camInfo{"0: Front cam", port(1)}, camInfo{"2: Garage cam", port(2)}});
  std::vector<std::string> seen;
  setCamera(a, -1);
  EXPECT_FALSE(fs::exists(store.path()));
  EXPECT_EQ(camIndex.load(), -1);
  EXPECT_TRUE(waitLogged("Camera test refused: selected device is missing; choose a connected camera explicitly.", seen));

  camProfile p;
  p.CamRes = {1920, 1080};
  store.update([&](nativeSettings& s) { s.CamProfiles[idOf(2)] = p; });
  seen.clear();
  setCamera(a, 1);
  EXPECT_EQ(camIndex.load(), 2);
  EXPECT_EQ(camWantWidth.load(), 1920);
  EXPECT_EQ(store.get().Camera, "2: Garage cam");
  EXPECT_EQ(store.get().CameraID, idOf(2));
  EXPECT_TRUE(waitLogged("Camera set to 2: Garage cam (remembered).", seen));
  EXPECT_TRUE(waitLogged("Camera test: connecting to camera ", seen)) << ::testing::PrintToString(seen);
  EXPECT_TRUE(waitLogged("ERROR camera", seen));  // the queued test ends: the camera cannot be opened

  store.update([](nativeSettings& s) { s.CamProfiles.clear(); });
  seen.clear();
  setCamera(a, 0);
  EXPECT_EQ(camIndex.load(), 0);
  EXPECT_EQ(camWantWidth.load(), 0);
  EXPECT_TRUE(waitLogged("ERROR camera", seen));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// The camera choice is set from the window thread and from the camera test's winner while a capture
// thread reads the device and width it should open.
TEST(CameraChoiceConcurrency, SetAndReadFromThreeThreads) {
  auto prevCams = setCameraSystem(std::make_shared<ListedCameras>(
      std::vector<CameraEntry>{{"Front cam", port(1), "/dev/video0"}, {"Garage cam", port(2), "/dev/video2"}}));
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  App a;
  a.settingsOverride = &store;
  uiSt().camSwap({"0: Front cam", "1: Garage cam"}, {camInfo{"0: Front cam", port(1)}, camInfo{"1: Garage cam", port(2)}});
  testing::takeLogLines();
  std::atomic<bool> stop{false};
  std::thread capture([&] {
    long long sum = 0;
    while (!stop) sum += camIndex.load() + camWantWidth.load();
    (void)sum;
  });
  std::thread winner([&] {
    for (int i = 0; i < 20; ++i) setCamera(a, i % 2);
  });
  for (int i = 0; i < 20; ++i) {
    setCamera(a, 1 - i % 2);
    applyCameraSel(a);
  }
  winner.join();
  stop = true;
  capture.join();
  // Every queued test has ended or given up once a last, refused one has run.
  setCamera(a, -1);
  std::vector<std::string> seen;
  EXPECT_TRUE(waitLogged("Camera test refused", seen));
  EXPECT_EQ(camIndex.load(), -1);
  setCameraSystem(prevCams);
}

}  // namespace
}  // namespace lw
