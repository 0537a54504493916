// The projector window on a real X server (a private Xvfb): it opens on the chosen display, writes the
// show-window stamp and puts the presentation buffer on the screen with the fourth byte ignored.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/settings.h"
#include "platform/window_system.h"
#include "render/projector_window.h"
#include "render/show_display.h"
#include "render/show_output.h"
#include "testing/private_x.h"
#include "testing/temp_dir.h"


namespace lw {
namespace {

TEST(ProjectorWindowOnX, OpensOnTheDisplayAndShowsThePresentationBuffer) {
  testing::PrivateX x;
  if (!x.start("400x300x24")) GTEST_SKIP() << "no private X server (Xvfb missing or would not start)";
  setenv("DISPLAY", x.display().c_str(), 1);
  auto made = makeSdlWindowSystem();
  if (!made) GTEST_SKIP() << "SDL could not use the private X server: " << made.error().message();
  WindowSystem* ws = made->get();
  auto prev = setWindowSystem(std::move(*made));

  testing::TempDir dir;
  SettingsStore store(dir.path());
  ShowOutput out;
  out.dataDir = dir.path();
  out.settings = &store;
  out.selectedDisplay = 0;
  ASSERT_EQ(openProjector(out), "");
  const WindowId w = out.proj.load();
  ASSERT_NE(w, 0u);
  Rect r;
  ASSERT_TRUE(ws->windowRect(w, r));
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.w, 400);
  EXPECT_EQ(r.h, 300);
  EXPECT_FALSE(showOpenStamp(dir.path()).empty());
  EXPECT_EQ(store.get().Monitor, out.mons[0].Name);

  // A small picture with its fourth byte 0: the window shows it stretched, colours untouched.
  Frame f = newFrame(4, 3);
  for (std::size_t i = 0; i < f.Pix.size(); i += 4) {
    f.Pix[i] = static_cast<std::uint8_t>(20 + i);
    f.Pix[i + 1] = 200;
    f.Pix[i + 2] = static_cast<std::uint8_t>(250 - i);
    f.Pix[i + 3] = 0;
  }
  {
    std::lock_guard lk(out.presMu);
    out.pres = f;
  }
  bool same = false;
  int ticks = 0;
  WindowId timerWin = 0;
  // The timer goes to the projector's own procedure; watch the screen from a second window instead.
  WindowSpec spec;
  spec.title = "watch";
  spec.x = 0;
  spec.y = 0;
  spec.width = 1;
  spec.height = 1;
  auto watch = ws->createWindow(spec, [&](WindowId, const WindowEvent& ev) {
    if (ev.type != WindowEvent::Type::Timer) return;
    ws->invalidate(w);
    auto screen = testing::grabScreen(x.display(), 400, 300);
    // Pixel (x, y) of the screen comes from frame pixel (x * 4 / 400, y * 3 / 300).
    same = !screen.empty();
    for (int yy = 10; same && yy < 300; yy += 100) {
      for (int xx = 150; same && xx < 400; xx += 100) {
        const std::uint8_t* s = screen.data() + (static_cast<std::size_t>(yy) * 400 + xx) * 4;
        const std::uint8_t* p = f.Pix.data() + (static_cast<std::size_t>(yy * 3 / 300) * 4 + xx * 4 / 400) * 4;
        same = s[0] == p[0] && s[1] == p[1] && s[2] == p[2];
      }
    }
    if (same || ++ticks > 60) ws->quit(0);
  });
  ASSERT_TRUE(watch);
  timerWin = *watch;
  ws->setTimer(timerWin, 1, std::chrono::milliseconds(50));
  ws->runLoop();
  EXPECT_TRUE(same) << "the screen never showed the presentation buffer";

  closeProjector(out);
  EXPECT_FALSE(ws->isWindow(w));
  EXPECT_EQ(showOpenStamp(dir.path()), "");
  ws->destroyWindow(timerWin);
  setWindowSystem(std::move(prev));
}

}  // namespace
}  // namespace lw
