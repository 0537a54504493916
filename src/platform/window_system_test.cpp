#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/headless_window_system.h"
#include "platform/small_utils.h"

namespace lw {
namespace {

TEST(MonitorIdentity, FromDeviceInterfacePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\?\\DISPLAY#ABC1234#5&1a2b3c&0&UID4352#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}",
       "ABC1234#5&1a2b3c&0&UID4352"},
      {"MONITOR\\ABC1234", "MONITOR\\ABC1234"},
      {"a#b", "a#b"},
      {"", ""},
  };
  for (auto [in, want] : cases) EXPECT_EQ(monitorStableIDFromPath(in), want) << in;
}

TEST(Blit, RefusesShortBuffersAndEmptyAreas) {
  const std::size_t full = 640 * 360 * 4;
  EXPECT_TRUE(blitOK(640, 360, full, 640, 360));
  EXPECT_FALSE(blitOK(640, 360, full - 1, 640, 360));
  EXPECT_FALSE(blitOK(640, 360, full, 0, 0));
  EXPECT_FALSE(blitOK(0, 360, full, 640, 360));
  EXPECT_FALSE(blitOK(-1, -1, full, 640, 360));
}

TEST(Blit, StretchIsNearestNeighbour) {
  // 2x1 frame (blue, red) stretched to 4x2: each source pixel covers two columns on both rows.
  const std::uint8_t src[] = {255, 0, 0, 0, 0, 0, 255, 0};
  std::uint8_t dst[4 * 2 * 4] = {};
  stretchBgra(BgraView{src, sizeof src, 2, 1}, dst, 4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t* p = dst + (y * 4 + x) * 4;
      EXPECT_EQ(p[0], x < 2 ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[2], x < 2 ? 0 : 255) << x << "," << y;
    }
  }
}

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<HeadlessWindowSystem>();
    hs = h.get();
    prev = setWindowSystem(std::move(h));
  }
  void TearDown() override { setWindowSystem(std::move(prev)); }
  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prev;
};

using HeadlessConcurrency = Headless;

TEST_F(HeadlessConcurrency, LoopRunsPostsFromOtherThreadsTimersAndPaints) {
  std::vector<std::string> seen;
  auto w = hs->createWindow(WindowSpec{"t", -1, -1, 4, 2}, [&](WindowId, const WindowEvent& ev) {
    if (ev.type == WindowEvent::Type::Paint) {
      seen.push_back("paint");
      std::vector<std::uint8_t> px(4 * 2 * 4, 9);
      EXPECT_TRUE(hs->present(1, BgraView{px.data(), px.size(), 4, 2}));
    } else if (ev.type == WindowEvent::Type::Timer) {
      seen.push_back("timer");
      hs->killTimer(1, ev.timerId);
      std::thread([this] { hs->post([this] { hs->quit(3); }); }).detach();
    }
  });
  ASSERT_TRUE(w);
  hs->showWindow(*w, false);
  hs->invalidate(*w);  // coalesced with the show's paint
  hs->setTimer(*w, 5, std::chrono::milliseconds(1));
  EXPECT_EQ(hs->runLoop(), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"paint", "timer"}));
  int fw = 0, fh = 0;
  auto px = hs->frame(*w, fw, fh);
  EXPECT_EQ(fw, 4);
  EXPECT_EQ(fh, 2);
  EXPECT_EQ(px.size(), 32u);
}

TEST_F(Headless, DisplaysBoxesClipboardCaptureAndFullScreen) {
  hs->setDisplays({{0, 0, 1920, 1080, "DISPLAY1", true, "A#1"}, {-1280, 0, 1280, 720, "DISPLAY2", false, "B#2"}});
  auto mons = listMonitors();
  ASSERT_EQ(mons.size(), 2u);
  EXPECT_EQ(mons[1].X, -1280);
  EXPECT_TRUE(mons[0].Primary);

  hs->scriptAnswers({kBoxYes});
  EXPECT_EQ(hs->messageBox("T", "first", MessageBoxKind::YesNo), kBoxYes);
  EXPECT_EQ(hs->messageBox("T", "second", MessageBoxKind::YesNo), kBoxNo);
  ASSERT_EQ(hs->boxes().size(), 2u);
  EXPECT_EQ(hs->boxes()[1].text, "second");

  ASSERT_TRUE(setClipboardText("caf\xC3\xA9 \xF0\x9F\x8E\x83"));
  EXPECT_EQ(clipboardText(), "caf\xC3\xA9 \xF0\x9F\x8E\x83");
  // 524,288 UTF-16 units with the terminator fill 1 MiB exactly; one more is refused, never shortened.
  ASSERT_TRUE(setClipboardText(std::string(524287, 'x')));
  EXPECT_EQ(clipboardText().size(), 524287u);
  ASSERT_TRUE(setClipboardText(std::string(524288, 'x')));
  EXPECT_EQ(clipboardText(), "");
  EXPECT_EQ(utf16Units("\xF0\x9F\x8E\x83"), 2u);

  auto w = hs->createWindow(WindowSpec{"p", -1, -1, 10, 10}, nullptr);
  ASSERT_TRUE(w);
  hs->captureMouse(*w, true);
  EXPECT_EQ(hs->mouseCapture(), *w);
  hs->captureMouse(*w, false);
  EXPECT_EQ(hs->mouseCapture(), 0u);
  EXPECT_TRUE(hs->setFullscreenOn(*w, 1));
  int cw = 0, ch = 0;
  hs->clientSize(*w, cw, ch);
  EXPECT_EQ(cw, 1280);
  EXPECT_EQ(ch, 720);
  EXPECT_FALSE(hs->setFullscreenOn(*w, 2));
}

TEST_F(Headless, WorkAreaAndCentring) {
  int sw = 0, sh = 0;
  hs->setWorkArea(Rect{0, 0, 1920, 1040});
  screenWH(sw, sh);
  EXPECT_EQ(sh, 1040);
  hs->setWorkArea(Rect{0, 0, 0, 0});  // empty: the whole primary display
  screenWH(sw, sh);
  EXPECT_EQ(sw, 1920);
  EXPECT_EQ(sh, 1080);

  auto w = hs->createWindow(WindowSpec{"owner", 0, 100, 300, 200}, nullptr);
  ASSERT_TRUE(w);
  int x = -1, y = -1;
  centerOver(*w, 100, 50, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 175);
  centerOver(*w, 500, 50, x, y);  // wider than the window at the screen's left edge
  EXPECT_EQ(x, 0);
}

}  // namespace
}  // namespace lw
