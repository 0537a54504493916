#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/clock.h"
#include "camera/camera_identity.h"
#include "camera/camera_session.h"
#include "camera/exposure_lock.h"
#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "media/camera_frames.h"
#include "platform/camera_device.h"
#include "platform/v4l2_fake.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::countOf;
using testing::LogCapture;
using testing::makeTempDir;

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text << "\n";
}

// A sysfs tree: videoN -> an interface folder under a USB device folder.
void usbNode(const fs::path& sys, int n, const std::string& port, const std::string& name, const std::string& vid,
             const std::string& pid, const std::string& serial, int iface = 0) {
  const fs::path usb = sys / "devices" / "usb1" / port;
  const fs::path intf = usb / (port + ":1." + std::to_string(iface));
  put(usb / "idVendor", vid);
  put(usb / "idProduct", pid);
  if (!serial.empty()) put(usb / "serial", serial);
  put(intf / ("bInterfaceNumber"), "0" + std::to_string(iface));
  const fs::path cls = sys / "class" / "video4linux" / ("video" + std::to_string(n));
  put(cls / "name", name);
  fs::create_directory_symlink(intf, cls / "device");
}

// Frames of a smooth test picture in any of the fake's formats.
std::vector<std::uint8_t> testFrame(std::uint32_t fmt, int w, int h, int bpl, std::uint64_t) {
  std::vector<std::uint8_t> out;
  if (fmt == kFmtYUYV || fmt == kFmtBGR3) {
    out.assign(std::size_t(bpl) * h, 0x55);
    const int bpp = fmt == kFmtYUYV ? 2 : 3;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * bpp; ++x) out[std::size_t(y) * bpl + x] = std::uint8_t(16 + (x + y) % 200);
  } else if (fmt == kFmtNV12) {
    out.assign(std::size_t(bpl) * h * 3 / 2, 128);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out[std::size_t(y) * bpl + x] = std::uint8_t(16 + (x + y) % 200);
  }
  return out;
}

struct V4l2Fixture : ::testing::Test {
  std::string root = makeTempDir("lw-v4l2-");
  fs::path sys = fs::path(root) / "sys";
  std::string dev = root + "/dev";
  FakeV4l2 fake;
  std::shared_ptr<CameraSystem> prev;
  void TearDown() override {
    stopCamera();
    setCameraSystem(prev);
    camIndex = -1;
    camWantWidth = 0;
    fs::remove_all(root);
  }
  void install() { prev = setCameraSystem(makeV4l2CameraSystem(fake.kernel(), sys.string(), dev)); }
};

TEST_F(V4l2Fixture, ListingBuildsIdentitiesFromSysfs) {
  usbNode(sys, 0, "1-1", "HD Pro Webcam C920", "046d", "082d", "AB12");
  usbNode(sys, 1, "1-1", "HD Pro Webcam C920", "046d", "082d", "AB12");  // its metadata node
  usbNode(sys, 2, "1-2", "HD Pro Webcam C920", "046d", "082d", "CD34");
  usbNode(sys, 3, "1-3.4", "USB Camera", "1bcf", "2c99", "");
  fake.add({dev + "/video0", true, false, true, {{kFmtYUYV, 640, 480, {30}}}});
  fake.add({dev + "/video1", false, false, true, {}});
  fake.add({dev + "/video2", true, false, true, {{kFmtYUYV, 640, 480, {30}}}});
  fake.add({dev + "/video3", true, false, true, {{kFmtYUYV, 640, 480, {30}}}});
  install();
  auto list = cameraSystem()->list();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, "\\\\?\\usb#vid_046d&pid_082d&mi_00#AB12#{v4l}");
  EXPECT_EQ(list[2].path, "\\\\?\\usb#vid_1bcf&pid_2c99&mi_00#1-3.4#{v4l}");
  EXPECT_EQ(parseCameraID(list[0].path), "usb:vid_046d&pid_082d&mi_00#ab12");
  EXPECT_NE(parseCameraID(list[0].path), parseCameraID(list[1].path));  // two cameras of one model
  // A serial-less camera moved to another port gets another identity: the port-move question.
  std::vector<camInfo> now{{"0: USB Camera", "\\\\?\\usb#vid_1bcf&pid_2c99&mi_00#1-4#{v4l}"}};
  EXPECT_EQ(portMoveCandidate("USB Camera", parseCameraID(list[2].path), now, {}), 0);
  auto infos = listCameraInfos();
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[1].Label, "1: HD Pro Webcam C920");
}

TEST_F(V4l2Fixture, OpenRanksModesTriesFourAndStreams) {
  usbNode(sys, 0, "1-1", "Cam", "046d", "0841", "S1");
  FakeV4l2Device d{dev + "/video0", true, false, true,
                   {{kFmtMJPG, 3840, 2160, {30}},
                    {kFmtMJPG, 1920, 1080, {30}},
                    {kFmtYUYV, 1920, 1080, {5}},
                    {kFmtNV12, 1920, 1080, {30}},
                    {kFmtYUYV, 1280, 720, {30}},
                    {kFmtYUYV, 640, 480, {30}},
                    {kFmtYUYV, 320, 240, {30}}}};
  d.refuse = {{1920, 1080}, {3840, 2160}};
  d.pad = 8;
  d.frame = testFrame;
  fake.add(d);
  install();
  camIndex = 0;
  camWantWidth = 1920;
  LogCapture log;
  auto s = startCamera();
  ASSERT_TRUE(s) << s.error().message() << log.text();
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, "Camera 0 (V4L2): Cam"), 1) << t;
  EXPECT_EQ(countOf(t, "Camera 0 USB id: 046d:0841 (from device path)"), 1);
  EXPECT_EQ(countOf(t, "Camera: 7 modes offered by V4L2 (aiming for 1920 px wide - this camera's saved preference)"), 1)
      << t;
  EXPECT_EQ(countOf(t, "Camera mode choice "), 6);
  EXPECT_EQ(countOf(t, "Camera mode choice 1: 1920x1080 30 fps MJPG"), 1);
  EXPECT_EQ(countOf(t, "Camera mode choice 2: 1920x1080 30 fps NV12"), 1);
  EXPECT_EQ(countOf(t, "Camera mode choice 3: 1920x1080 5 fps YUYV"), 1);
  EXPECT_EQ(countOf(t, "Camera: mode 1920x1080 refused (0x00000016), trying the next"), 3) << t;
  EXPECT_EQ(countOf(t, "Camera: using 1280x720 at about 30 fps (YUYV)"), 1) << t;
  EXPECT_EQ(countOf(t, "Camera format (V4L2): 1280x720 YUYV, top-down"), 1);
  const auto f = camLatest();
  EXPECT_EQ(f.w, 1280);
  ASSERT_TRUE(f.gray);
  // The padded rows came out straight: the stored colour equals a conversion of the unpadded rows.
  auto raw = testFrame(kFmtYUYV, 1280, 720, 1280 * 2 + 8, 0);
  std::vector<std::uint8_t> want(std::size_t(1280) * 720 * 3);
  ASSERT_TRUE(yuyvToBGR(raw, 1280, 720, 1280 * 2 + 8, want.data()));
  ASSERT_TRUE(f.bgr);
  EXPECT_TRUE(*f.bgr == want);
  EXPECT_EQ((*s)->identity, "usb:vid_046d&pid_0841&mi_00#s1");
  EXPECT_EQ((*s)->backend, 1);
  stopCamera();
  auto calls = fake.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "S_FMT"), 4);
  EXPECT_EQ(calls.back(), "STREAMOFF");
}

TEST_F(V4l2Fixture, SavedWidthTooSlowStaysOnAFasterMode) {
  usbNode(sys, 0, "1-1", "Cam", "046d", "0841", "S1");
  FakeV4l2Device d{dev + "/video0", true, false, true, {{kFmtYUYV, 1920, 1080, {5}}, {kFmtYUYV, 1280, 720, {30}}}};
  d.frame = testFrame;
  fake.add(d);
  install();
  camIndex = 0;
  camWantWidth = 1920;
  LogCapture log;
  ASSERT_TRUE(startCamera());
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, "Camera: the saved 1920 px mode for this camera is not usable here (too slow for calibration "
                       "work) - staying on a faster mode."),
            1)
      << t;
  EXPECT_EQ(countOf(t, "Camera: using 1280x720 at about 30 fps (YUYV)"), 1);
}

TEST_F(V4l2Fixture, CompatibilityPathWhenStreamingFails) {
  usbNode(sys, 0, "1-1", "Old cam", "0000", "0000", "");
  FakeV4l2Device d{dev + "/video0", true, true, false, {{kFmtBGR3, 640, 480, {30}}, {kFmtYUYV, 320, 240, {30}}}};
  d.frame = testFrame;
  fake.add(d);
  install();
  camIndex = 0;
  LogCapture log;
  auto s = startCamera();
  ASSERT_TRUE(s) << s.error().message() << log.text();
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, "Camera: V4L2 did not work (the camera does not offer streaming capture). Trying the "
                       "compatibility path."),
            1)
      << t;
  EXPECT_EQ(countOf(t, "Camera format: 640x480, 24 bit, compression 0x0"), 1) << t;
  EXPECT_EQ((*s)->backend, 2);
  EXPECT_TRUE((*s)->identity.empty());
  EXPECT_EQ(camLatest().w, 640);
}

// A webcam with the usual controls on the fake driver, its session running.
struct ScanLockFixture : V4l2Fixture {
  std::shared_ptr<SimulatedControls> ctl = typicalWebcamControls();
  void SetUp() override {
    setDataDirForTest(fs::path(root) / "data");
    usbNode(sys, 0, "1-1", "HD Pro Webcam C920", "046d", "082d", "AB12");
    FakeV4l2Device d{dev + "/video0", true, false, true, {{kFmtYUYV, 64, 48, {30}}}};
    d.frame = testFrame;
    d.controls = ctl;
    fake.add(d);
    install();
    camIndex = 0;
    ASSERT_TRUE(startCamera());
  }
  void TearDown() override {
    V4l2Fixture::TearDown();
    setDataDirForTest({});
  }
  SimulatedControl& at(std::uint32_t id) { return ctl->table.at(id); }
  std::int32_t value(std::uint32_t id) {
    std::lock_guard lk(ctl->mu);
    return ctl->table.at(id).value;
  }
  void change(std::uint32_t id, const std::function<void(SimulatedControl&)>& f) {
    std::lock_guard lk(ctl->mu);
    f(ctl->table.at(id));
  }
  // The automatic modes and values the camera started with.
  std::vector<std::int32_t> all() {
    std::vector<std::int32_t> v;
    for (const auto& p : scanLockProps()) {
      v.push_back(value(p.value));
      if (p.automatic != camctl::kAutoGain) v.push_back(value(p.automatic));
    }
    return v;
  }
};

TEST_F(ScanLockFixture, RefusedOrSlippingExposureIsReportedWhileTheOthersHold) {
  const struct {
    const char* name;
    std::function<void(SimulatedControl&)> fault;
    const char* failure;
  } cases[] = {
      {"refused", [](SimulatedControl& c) { c.refuseChange = 5; }, "the camera refused manual exposure (0x00000005)"},
      {"auto stays on", [](SimulatedControl& c) { c.ignoreSet = true; },
       "the camera says exposure is 250 (flags 1) after we set 250 manual - it did not stick"},
  };
  const auto before = all();
  for (const auto& c : cases) {
    change(camctl::kExposureAuto, c.fault);
    LogCapture log;
    const ScanLockResult r = scanLockCamera();
    EXPECT_FALSE(r.locked) << c.name;
    EXPECT_FALSE(camExposureHeld.load());
    EXPECT_EQ(r.report, std::string("Scan camera lock: focus held at current value; white balance held at current "
                                    "value; gain held at current value. Could not lock: ") +
                            c.failure)
        << c.name;
    EXPECT_EQ(value(camctl::kFocusAuto), 0) << c.name;
    EXPECT_EQ(value(camctl::kAutoWhiteBalance), 0) << c.name;
    scanUnlockCamera();
    EXPECT_EQ(countOf(log.text(), "Scan camera settings restored: exposure, focus, white balance, gain."), 1)
        << c.name << log.text();
    EXPECT_EQ(all(), before) << c.name;
    change(camctl::kExposureAuto, [](SimulatedControl& s) { s = {s.info, s.value, 0, false}; });
  }
}

TEST_F(ScanLockFixture, LockingTwiceKeepsThePreLockSettingsAndUnlockVerifies) {
  const auto before = all();
  ASSERT_EQ(value(camctl::kExposureAuto), camctl::kExposureModeAperture);
  ScanLockResult r = scanLockCamera();
  EXPECT_TRUE(r.locked) << r.report;
  EXPECT_TRUE(camExposureHeld.load());
  EXPECT_EQ(value(camctl::kExposureAuto), camctl::kExposureModeManual);
  r = scanLockCamera();
  EXPECT_TRUE(r.locked) << r.report;
  EXPECT_EQ(r.report, "Scan camera lock: exposure held at current value; focus held at current value; white balance "
                      "held at current value; gain held at current value");
  change(camctl::kFocusAbsolute, [](SimulatedControl& c) { c.ignoreSet = true; });
  change(camctl::kFocusAbsolute, [](SimulatedControl& c) { c.value = 40; });  // the lens moved under us
  LogCapture log;
  scanUnlockCamera();
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, "Scan: could not verify restoration of camera focus."), 1) << t;
  EXPECT_EQ(countOf(t, "Scan camera settings restored: exposure, white balance, gain."), 1) << t;
  EXPECT_EQ(value(camctl::kExposureAuto), camctl::kExposureModeAperture);  // the exact menu value
  EXPECT_EQ(value(camctl::kFocusAuto), 1);
  EXPECT_EQ(value(camctl::kExposureAbsolute), before[0]);
  EXPECT_FALSE(fs::exists(cameraControlJournalPath()));
  scanUnlockCamera();  // no lock: nothing logged
  EXPECT_EQ(countOf(log.text(), "Scan camera settings restored"), 1);
}

TEST_F(ScanLockFixture, ALockLeftByAKilledProcessIsUndoneAtTheNextStart) {
  const auto before = all();
  ASSERT_TRUE(scanLockCamera().locked);
  auto journal = readFileBytes(cameraControlJournalPath());
  ASSERT_TRUE(journal);
  const auto locked = all();
  stopCamera();  // closing restores, and the journal goes
  EXPECT_EQ(all(), before);
  EXPECT_FALSE(fs::exists(cameraControlJournalPath()));
  // The state a killed process leaves: the camera in manual, the journal on disk.
  const auto& props = scanLockProps();
  for (std::size_t i = 0, k = 0; i < props.size(); ++i) {
    change(props[i].value, [&](SimulatedControl& c) { c.value = locked[k]; });
    ++k;
    if (props[i].automatic != camctl::kAutoGain) change(props[i].automatic, [&](SimulatedControl& c) { c.value = locked[k++]; });
  }
  ASSERT_TRUE(writeFileAtomic(cameraControlJournalPath(), *journal));
  LogCapture log;
  restoreCameraControlJournal();
  EXPECT_EQ(all(), before);
  EXPECT_FALSE(fs::exists(cameraControlJournalPath()));
  EXPECT_EQ(countOf(log.text(), "Scan: camera settings a previous run left locked were restored on HD Pro Webcam C920: "
                                "exposure, focus, white balance, gain."),
            1)
      << log.text();
}

}  // namespace
}  // namespace lw
