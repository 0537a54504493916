#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/canvas.h"
#include "platform/window_system.h"
#include "testing/private_x.h"

#include <SDL.h>

// Last: Xlib's macros collide with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lw {
namespace {

bool sameRgb(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); i += 4) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) return false;
  }
  return true;
}

// The real backend puts a painted frame on the screen byte for byte: the same pixels the headless
// backend keeps.
TEST(SdlWindowSystem, PresentedFrameReachesTheScreenUnchanged) {
  testing::PrivateX x;
  if (!x.start("640x480x24")) GTEST_SKIP() << "no private X server";
  setenv("DISPLAY", x.display().c_str(), 1);
  auto made = makeSdlWindowSystem();
  ASSERT_TRUE(made) << made.error().message();
  WindowSystem* ws = made->get();
  auto prev = setWindowSystem(std::move(*made));

  constexpr int W = 320, H = 200;
  std::vector<std::uint8_t> frame(W * H * 4);
  {
    Canvas c(frame.data(), W, H);
    c.clear(Rgb{10, 20, 30});
    c.fillRoundRect(10, 10, 120, 60, 12, Rgb{200, 40, 90});
    c.drawText(20, 100, "Lumaweave", FontSpec{"DejaVu Sans", 20, true}, Rgb{250, 250, 250});
  }
  const BgraView view{frame.data(), frame.size(), W, H};

  WindowSpec spec;
  spec.title = "shot";
  spec.x = 0;
  spec.y = 0;
  spec.width = W;
  spec.height = H;
  spec.resizable = false;
  spec.borderless = true;
  int ticks = 0;
  bool same = false;
  // Clipboard calls from another thread are carried out by the GUI thread while the loop runs.
  std::atomic<bool> clipDone{false};
  bool clipSet = false;
  std::string clipBack;
  std::thread clip([&] {
    clipSet = ws->setClipboardText("caf\xC3\xA9 \xF0\x9F\x8E\x83");
    clipBack = ws->clipboardText();
    clipDone = true;
  });
  std::vector<std::uint8_t> screen;
  auto w = ws->createWindow(spec, [&](WindowId id, const WindowEvent& ev) {
    if (ev.type == WindowEvent::Type::Paint) ws->present(id, view);
    if (ev.type != WindowEvent::Type::Timer) return;
    ws->present(id, view);
    screen = testing::grabScreen(x.display(), W, H);
    same = sameRgb(screen, frame);
    if ((same && clipDone) || ++ticks > 100) ws->quit(0);
  });
  ASSERT_TRUE(w) << w.error().message();
  ws->showWindow(*w, false);
  ws->setTimer(*w, 1, std::chrono::milliseconds(50));
  ws->runLoop();
  clip.join();
  EXPECT_TRUE(same) << "the screen never showed the frame";
  EXPECT_TRUE(clipSet);
  EXPECT_EQ(clipBack, "caf\xC3\xA9 \xF0\x9F\x8E\x83");
  int cw = 0, ch = 0;
  ws->clientSize(*w, cw, ch);
  EXPECT_EQ(cw, W);

  // The pointer hides over a window that asks for it (the projector) and shows again over another one.
  ws->killTimer(*w, 1);
  ws->setHideCursorOver(*w, true);
  ::Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  auto warp = [&](int px, int py) {
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, px, py);
    XFlush(d);
  };
  int phase = 0;
  bool hiddenOver = false, shownElsewhere = false;
  WindowSpec otherSpec = spec;
  otherSpec.title = "other";
  otherSpec.x = 400;
  otherSpec.width = otherSpec.height = 100;
  int ticks2 = 0;
  auto other = ws->createWindow(otherSpec, [&](WindowId, const WindowEvent& ev) {
    if (ev.type != WindowEvent::Type::Timer) return;
    const bool hidden = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
    if (phase == 0) {
      warp(50, 50);
      phase = 1;
    } else if (phase == 1 && hidden) {
      hiddenOver = true;
      warp(450, 50);
      phase = 2;
    } else if (phase == 2 && !hidden) {
      shownElsewhere = true;
      ws->quit(0);
    }
    if (++ticks2 > 100) ws->quit(0);
  });
  ASSERT_TRUE(other) << other.error().message();
  ws->showWindow(*other, false);
  ws->setTimer(*other, 2, std::chrono::milliseconds(30));
  ws->runLoop();
  XCloseDisplay(d);
  EXPECT_TRUE(hiddenOver) << "the pointer stayed visible over the window";
  EXPECT_TRUE(shownElsewhere) << "the pointer stayed hidden over the other window";
  ws->destroyWindow(*other);
  ws->destroyWindow(*w);
  setWindowSystem(std::move(prev));
}

}  // namespace
}  // namespace lw
