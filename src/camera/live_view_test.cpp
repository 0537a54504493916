#include "camera/live_view.h"

#include <gtest/gtest.h>

#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

using testing::countOf;
using testing::LogCapture;

// Source pixel (x, y) is blue x % 256, green y % 256, red x / 256 + 16 y / 256: every pixel tells where it
// came from.
SimulatedCamera gridCamera(int w, int h) {
  SimulatedCamera c;
  c.name = "Grid";
  c.path = "\\\\?\\usb#vid_1234&pid_0001&mi_00#grid" + std::to_string(w) + "#{v4l}";
  c.w = w;
  c.h = h;
  c.fps = 100;
  c.frame = [w, h](std::uint64_t, std::vector<std::uint8_t>& bgr) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &bgr[(std::size_t(y) * w + x) * 3];
        p[0] = std::uint8_t(x & 0xFF);
        p[1] = std::uint8_t(y & 0xFF);
        p[2] = std::uint8_t(x / 256 + 16 * (y / 256));
      }
    return true;
  };
  return c;
}

struct Px {
  int b, g, r, a;
  bool operator==(const Px&) const = default;
};
Px at(const Frame& f, int x, int y) {
  const std::uint8_t* p = &f.Pix[(std::size_t(y) * f.W + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}
Px src(int x, int y) { return {x & 0xFF, y & 0xFF, x / 256 + 16 * (y / 256), 255}; }
const Px kBlack{0, 0, 0, 255};

struct LiveViewFixture : ::testing::Test {
  std::shared_ptr<CameraSystem> prev;
  void SetUp() override {
    prev = setCameraSystem(makeHeadlessCameraSystem({gridCamera(1280, 720), gridCamera(640, 480), gridCamera(1280, 400)}));
    setCameraJobHooks({});
    liveZoomReset();
  }
  void TearDown() override {
    liveCamOn = false;
    liveCamOwnsSession = false;
    stopCamera();
    if (camJobRunning()) camJobEnd();
    camIndex = -1;
    camResetSlotForTesting();
    setCameraSystem(prev);
  }
  void use(int index) {
    stopCamera();
    camResetSlotForTesting();
    camIndex = index;
    ASSERT_TRUE(startCamera());
  }
};

TEST_F(LiveViewFixture, PicturesFitTheCameraWholeWithBars) {
  EXPECT_FALSE(camLiveFrame());
  EXPECT_EQ(camLiveFrameViewSeq().second, 0);
  use(0);  // 1280 x 720 fills 640 x 360 exactly
  auto [f, seq] = camLiveFrameZoomSeq(1, 0.5, 0.5);
  ASSERT_TRUE(f);
  EXPECT_GT(seq, 0);
  ASSERT_EQ(f->W, 640);
  ASSERT_EQ(f->H, 360);
  EXPECT_EQ(at(*f, 0, 0), src(0, 0));
  EXPECT_EQ(at(*f, 639, 359), src(1278, 718));
  EXPECT_EQ(at(*f, 320, 100), src(640, 200));
  use(1);  // 640 x 480: 480 wide, 80 black columns each side
  f = camLiveFrame();
  ASSERT_TRUE(f);
  for (int y : {0, 200, 359}) {
    EXPECT_EQ(at(*f, 79, y), kBlack);
    EXPECT_EQ(at(*f, 560, y), kBlack);
  }
  EXPECT_EQ(at(*f, 80, 0), src(0, 0));
  EXPECT_EQ(at(*f, 559, 359), src(638, 478));
  // Zoomed 2x at the centre: the middle quarter of the picture.
  f = camLiveFrameZoom(2, 0.5, 0.5);
  ASSERT_TRUE(f);
  EXPECT_EQ(at(*f, 80, 0), src(160, 120));
}

TEST_F(LiveViewFixture, WheelZoomClampsAndPanFollowsTheMouse) {
  use(0);
  // Ten steps in from 1 reach the limit 8; further steps change nothing.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(liveZoomWheel(120, 320, 180, 0, 0, 640, 360));
  EXPECT_DOUBLE_EQ(liveZoomGet().zoom, 8);
  EXPECT_EQ(liveZoomAt(1.25, 0.5, 0.5), 8);
  // Ten steps out from 8 reach 1, where the clamp puts the centre back in the middle.
  (void)liveZoomAt(1.25, 0.9, 0.1);
  for (int i = 0; i < 10; ++i) (void)liveZoomWheel(-120, 600, 20, 0, 0, 640, 360);
  LiveZoom z = liveZoomGet();
  EXPECT_DOUBLE_EQ(z.zoom, 1);
  EXPECT_DOUBLE_EQ(z.cx, 0.5);
  EXPECT_DOUBLE_EQ(z.cy, 0.5);
  // Zooming in around the left edge keeps the left edge visible.
  EXPECT_DOUBLE_EQ(liveZoomAt(2, 0, 0.5), 2);
  EXPECT_DOUBLE_EQ(liveZoomGet().cx, 0.25);
  // Outside the preview or with no size: not handled.
  EXPECT_FALSE(liveZoomWheel(120, 700, 10, 0, 0, 640, 360));
  EXPECT_FALSE(liveZoomWheel(120, 10, 10, 0, 0, 0, 360));

  // A drag without a button-down does nothing; at zoom 1 a drag moves nothing.
  liveZoomReset();
  EXPECT_FALSE(livePanMove(10, 10, 640, 360));
  livePanBegin(100, 100);
  EXPECT_TRUE(livePanMove(150, 120, 640, 360));
  EXPECT_DOUBLE_EQ(liveZoomGet().cx, 0.5);
  // At zoom 2 the picture follows the mouse: 64 px right is a tenth of the preview, a twentieth of the picture.
  (void)liveZoomAt(2, 0.5, 0.5);
  EXPECT_TRUE(livePanMove(214, 120, 640, 360));
  EXPECT_DOUBLE_EQ(liveZoomGet().cx, 0.45);
  livePanEnd();
  EXPECT_FALSE(livePanMove(300, 120, 640, 360));

  // A wheel turn on the black bar above a wide picture zooms about the top edge.
  use(2);  // 1280 x 400 fills 640 x 200 with 80-row bars above and below
  liveZoomReset();
  ASSERT_TRUE(liveZoomWheel(120, 320, 10, 0, 0, 640, 360));
  z = liveZoomGet();
  EXPECT_DOUBLE_EQ(z.zoom, 1.25);
  EXPECT_NEAR(z.cy, 0.4, 1e-12);
  EXPECT_NEAR(z.cy - 0.5 / z.zoom, 0, 1e-12);  // the top edge stays at the top
}

TEST_F(LiveViewFixture, SwitchingOffLeavesAnotherFeaturesSessionRunning) {
  LogCapture log;
  use(0);  // another feature's session
  auto other = camRunningSession();
  toggleLiveCam();
  EXPECT_TRUE(liveCamOn.load());
  EXPECT_FALSE(liveCamOwnsSession.load());
  (void)liveZoomAt(2, 0.5, 0.5);
  toggleLiveCam();
  EXPECT_FALSE(liveCamOn.load());
  EXPECT_EQ(camRunningSession(), other);
  EXPECT_TRUE(camSessionAlive(*other));
  EXPECT_DOUBLE_EQ(liveZoomGet().zoom, 1);
  // With no session the view starts its own and stops it again.
  stopCamera();
  toggleLiveCam();
  EXPECT_TRUE(liveCamOwnsSession.load());
  auto own = camRunningSession();
  ASSERT_TRUE(own && camSessionAlive(*own));
  toggleLiveCam();
  EXPECT_FALSE(camSessionAlive(*own));
  EXPECT_FALSE(camJobRunning());
  const std::string t = log.text();
  EXPECT_EQ(countOf(t, kLiveViewOnMsg), 2) << t;
  EXPECT_EQ(countOf(t, kLiveViewOffMsg), 2) << t;
}

}  // namespace
}  // namespace lw
