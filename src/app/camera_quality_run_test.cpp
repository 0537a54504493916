#include "app/camera_quality_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/app.h"
#include "app/camera_check.h"
#include "base/format.h"
#include "base/settings.h"
#include "calibration/support/white_screen.h"
#include "camera/camera_jobs.h"
#include "camera/camera_quality.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"
#include "platform/headless_window_system.h"
#include "render/projector_window.h"
#include "render/show_output.h"
#include "testing/log_capture.h"
#include "testing/scripted_camera.h"
#include "testing/temp_dir.h"
#include "ui/ui_state.h"

namespace lw {
namespace {

using testing::countOf;
using testing::LogCapture;

constexpr int kW = 320, kH = 240;

// A camera looking at a textured room with a lit white band (columns 40..279, rows 100..129, under a tenth
// of the picture). bow bends the band's top and bottom edges, blur softens everything, noise adds
// per-frame grain of up to that many levels.
SimulatedCamera roomCamera(const std::string& name, int serial, int bow, bool blur, int noise) {
  SimulatedCamera c;
  c.name = name;
  c.path = format("\\\\?\\usb#vid_1234&pid_00%02d&mi_00#q%d#{v4l}", serial, serial);
  c.w = kW;
  c.h = kH;
  c.fps = 100;
  c.frame = [bow, blur, noise](std::uint64_t n, std::vector<std::uint8_t>& bgr) {
    std::vector<int> g(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int v = 60 + (x * 13 + y * 7) % 40;
        if (x >= 40 && x < 280) {
          const int d = int(std::lround(bow * std::sin(3.14159265358979 * (x - 40) / 240.0)));
          if (y >= 100 + d && y < 130 - d) v = 230;
        }
        g[std::size_t(y) * kW + x] = v;
      }
    if (blur) {
      std::vector<int> b(g.size());
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          int s = 0, k = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
              const int yy = y + dy, xx = x + dx;
              if (yy < 0 || yy >= kH || xx < 0 || xx >= kW) continue;
              s += g[std::size_t(yy) * kW + xx];
              ++k;
            }
          b[std::size_t(y) * kW + x] = s / k;
        }
      g.swap(b);
    }
    std::uint32_t r = std::uint32_t(n * 2654435761u + 12345u);
    for (std::size_t i = 0; i < g.size(); ++i) {
      int v = g[i];
      if (noise > 0) {
        r = r * 1664525u + 1013904223u;
        v += int((r >> 16) % std::uint32_t(2 * noise + 1)) - noise;
      }
      bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = std::uint8_t(std::clamp(v, 0, 255));
    }
    return true;
  };
  return c;
}

struct CamTestFixture : ::testing::Test {
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  App a;
  FakeClock clock;
  std::shared_ptr<CameraSystem> prevCams;
  std::unique_ptr<WindowSystem> prevWs;
  void SetUp() override {
    a.settingsOverride = &store;
    auto ws = std::make_unique<HeadlessWindowSystem>();
    ws->setDisplays({Monitor{0, 0, 1920, 1080, "DISPLAY1", true, "main"},
                     Monitor{1920, 0, 1280, 720, "DISPLAY2", false, "proj"}});
    prevWs = setWindowSystem(std::move(ws));
    ShowOutput& out = showOutput();
    out.dataDir = dir.path();
    out.settings = &store;
    out.selectedDisplay = 1;
    prevCams = setCameraSystem(makeHeadlessCameraSystem({roomCamera("Warped cam", 1, 8, false, 0),
                                                         roomCamera("Soft cam", 2, 0, true, 0),
                                                         roomCamera("Sharp cam", 3, 0, false, 3)}));
    setCameraJobHooks({});
    setCameraClock(&clock);
    std::vector<std::string> labels;
    std::vector<camInfo> infos;
    for (const auto& c : listCameraInfos()) {
      labels.push_back(c.Label);
      infos.push_back(c);
    }
    uiSt().camSwap(labels, infos);
    {
      std::lock_guard lk(uiSt().mu);
      uiSt().camSel = 1;
    }
    applyCameraSel(a);
  }
  void TearDown() override {
    stopCamera();
    setCameraClock(nullptr);
    ShowOutput& out = showOutput();
    if (out.proj.load()) closeProjector(out);
    whiteScreenOff();
    out.settings = nullptr;
    camIndex = -1;
    uiSt().camSwap({}, {});
    setCameraSystem(prevCams);
    setWindowSystem(std::move(prevWs));
  }
};

TEST_F(CamTestFixture, ThreeCamerasTheStraightSharpOneWinsAndEverythingIsPutBack) {
  store.update([](nativeSettings& s) { s.Camera = "1: Soft cam"; });
  LogCapture log;
  {
    testing::ClockPump pump(clock);
    runCamTest(a);
  }
  const std::string t = log.text();
  const CamTestState st = camTestState();
  EXPECT_FALSE(st.camTestRunning);
  ASSERT_EQ(st.camTestScores.size(), 3u) << t;
  EXPECT_EQ(countOf(t, "Camera test: checking 3 camera(s), about 18 seconds. The projector is on white so the lens "
                       "check has straight lines to read."),
            1)
      << t;
  for (const camScores& s : st.camTestScores) {
    const ExposureFacts e{s.BlackClip, s.WhiteClip, s.Spread};
    const std::string line =
        format("Camera test: %s - sharpness %.0f/100, noise %s, exposure %s, warping %s, %.1f frames/s at %dx%d.",
               s.Name, s.Sharp, noiseLabel(s.Noise), exposureLabel(e.crushed, e.blown, e.spread), warpLabel(s.Warp),
               s.Frames, s.Width, s.Height);
    EXPECT_EQ(countOf(t, line), 1) << line << "\n" << t;
    EXPECT_EQ(s.Width, kW);
    EXPECT_GT(s.Frames, 0);
  }
  const camScores &warped = st.camTestScores[0], &soft = st.camTestScores[1], &sharp = st.camTestScores[2];
  EXPECT_GT(warped.Warp, 3);
  EXPECT_LT(soft.Warp, 1);  // blur leaves the edges straight within a pixel
  EXPECT_EQ(sharp.Warp, 0);
  EXPECT_LT(soft.Sharp, sharp.Sharp);
  EXPECT_EQ(soft.Noise, 0);
  EXPECT_GT(sharp.Noise, 1);
  EXPECT_EQ(st.camTestWinner, 2);
  EXPECT_EQ(st.camTestWhy, "straighter lines (less lens warping)");  // against the first camera
  EXPECT_EQ(countOf(t, "Camera test: Sharp cam wins (straighter lines (less lens warping)). Press 'Use the Sharp cam' "
                       "to switch, then run Auto align once - the map belongs to the old camera."),
            1)
      << t;
  // Afterwards: no session, the white screen off, the user's camera selection back.
  auto s = camRunningSession();
  EXPECT_TRUE(!s || !camSessionAlive(*s));
  EXPECT_FALSE(whiteScreenOn());
  EXPECT_EQ(camIndex.load(), 1);
  EXPECT_FALSE(camJobRunning());

  useCamTestWinner(a);
  EXPECT_EQ(camIndex.load(), 2);
  EXPECT_EQ(store.get().Camera, "2: Sharp cam");
  EXPECT_EQ(countOf(log.text(), "Switched to Sharp cam. Run Auto align once so the map matches this camera's view."), 1);
}

}  // namespace
}  // namespace lw
