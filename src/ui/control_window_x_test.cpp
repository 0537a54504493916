// The control window on the real SDL backend under a private X server, driven by real pointer input from
// xdotool: a wheel notch scrolls the page, a page switch stops the scroll animation, dragging the thumb
// scrolls, every built-in page reaches the screen as painted (its screenshot is kept beside the test
// executable, in screenshots/), and the preview view shows the frame profiler's overlay where it is laid
// out. One window serves every check; each check waits by polling, never by a fixed sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "base/data_dir.h"
#include "platform/canvas.h"
#include "platform/process.h"
#include "project/project.h"
#include "render/player.h"
#include "render/renderer.h"
#include "render/show_output.h"
#include "testing/private_x.h"
#include "ui/control_window.h"
#include "ui/mouse_routing.h"
#include "ui/navigation.h"
#include "ui/page_registry.h"
#include "ui/preview_view.h"
#include "ui/theme.h"
#include "ui/ui_state.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreenW = 1280, kScreenH = 800;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Runs fn on the GUI thread and waits for it.
template <class F>
auto onGui(F fn) {
  decltype(fn()) out{};
  EXPECT_TRUE(uiWait([&] { out = fn(); }));
  return out;
}

class Driver {
 public:
  Driver(std::string xdotool, std::string display) : xdotool_(std::move(xdotool)), display_(std::move(display)) {}

  void xdo(std::vector<std::string> args) {
    ProcessSpec q;
    q.argv = {xdotool_};
    q.argv.insert(q.argv.end(), args.begin(), args.end());
    auto r = runProcess(q, 20s);
    EXPECT_TRUE(r && r->ok()) << (r ? r->err : r.error().message());
  }
  // Client coordinates to the screen's.
  std::vector<std::string> at(int x, int y) { return {std::to_string(ox + x), std::to_string(oy + y)}; }
  void move(int x, int y) {
    auto a = at(x, y);
    xdo({"mousemove", "--sync", a[0], a[1]});
  }
  std::vector<std::uint8_t> client() {
    auto px = testing::grabScreen(display_, kScreenW, kScreenH);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(cw) * ch * 4);
    if (px.empty()) return {};
    for (int y = 0; y < ch; ++y) {
      std::copy_n(px.begin() + ((static_cast<std::ptrdiff_t>(oy + y) * kScreenW + ox) * 4), cw * 4,
                  out.begin() + static_cast<std::ptrdiff_t>(y) * cw * 4);
    }
    return out;
  }
  // Waits for the panel scroll animation to end; the page's scroll then.
  int settledScroll() {
    int scroll = -1;
    EXPECT_TRUE(waitUntil([&] {
      return onGui([&] {
        scroll = uiSt().scroll;
        return !panelScrollActive();
      });
    }));
    return scroll;
  }

  int ox = 0, oy = 0, cw = 0, ch = 0;

 private:
  std::string xdotool_, display_;
};

// The pixel (as B, G, R) of a client picture.
std::vector<int> px(const std::vector<std::uint8_t>& pic, int w, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
  return {pic[i], pic[i + 1], pic[i + 2]};
}

// Same colours outside the preview rectangle r.
bool sameOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w, RectXYWH r) {
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); i += 4) {
    const int x = static_cast<int>(i / 4 % w), y = static_cast<int>(i / 4 / w);
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) continue;
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) return false;
  }
  return true;
}

std::string fileName(int i, const std::string& page) {
  std::string s = (i < 10 ? "page-0" : "page-") + std::to_string(i) + "-";
  for (char c : page) s += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
  return s + ".png";
}

// Every built-in page as the screen shows it equals the window's own painting; the pictures are kept.
void pagesReachTheScreen(Driver& d) {
  const fs::path dir = executableDir() / "screenshots";
  fs::create_directories(dir);
  const int pages = onGui([] { return static_cast<int>(pageNames().size()); });
  ASSERT_GT(pages, 20);
  for (int i = 0; i < pages; ++i) {
    onGui([&] {
      navGo(uiSt(), i);
      windowSystem().invalidate(controlWindow());
      return 0;
    });
    std::vector<std::uint8_t> want(static_cast<std::size_t>(d.cw) * d.ch * 4), shot;
    EXPECT_TRUE(waitUntil([&] {
      // The window's painting now (the tick may have added a log line since the last one).
      const RectXYWH pr = onGui([&] {
        paintControl(want.data(), d.cw, d.ch);
        return uiSt().previewRect;
      });
      shot = d.client();
      return sameOutside(shot, want, d.cw, pr);
    })) << "page " << i << " never reached the screen as painted";
    if (!shot.empty()) {
      const std::string name = fileName(i, onGui([i] { return pageName(i); }));
      EXPECT_TRUE(writePng(BgraView{shot.data(), shot.size(), d.cw, d.ch}, (dir / name).string()));
    }
  }
}

// A point of the page body (its panels take no wheel of their own).
std::pair<int, int> bodyPoint() {
  return onGui([] {
    const RectLTRB c = uiSt().scrollClip;
    return std::pair<int, int>{c.l + sc(40), (c.t + c.b) / 2};
  });
}

// The page under the first drawn navigation link that is not `page`'s, and that link's centre.
struct Link {
  int page = -1, x = 0, y = 0;
};
Link otherLink(int page) {
  std::lock_guard g(uiSt().mu);
  for (const widget& w : uiSt().widgets) {
    if (w.kind == kindNav && w.id >= 500 && w.id != 500 + page) {
      return Link{static_cast<int>(w.id - 500), static_cast<int>((w.l + w.r) / 2), static_cast<int>((w.t + w.b) / 2)};
    }
  }
  return {};
}

void wheelScrollsThePage(Driver& d) {
  onGui([] {
    for (int p = 0; p < static_cast<int>(pageNames().size()); ++p) {  // every page scrolls now
      registerPageLayout(p, [](PageLayoutKit& k) {
        for (int i = 0; i < 8; ++i) {
          k.addPanel("Tall " + std::to_string(i), sc(300));
          k.row += sc(300) + k.gap;
        }
      });
    }
    return 0;
  });
  const int tallA = 0;
  for (double scale : {1.0, 2.0}) {
    onGui([&] {
      setUiScale(scale);
      navGo(uiSt(), tallA);
      uiSt().scroll = 0;
      relayout();
      windowSystem().invalidate(controlWindow());
      return 0;
    });
    const auto [x, y] = bodyPoint();
    d.move(x, y);
    d.xdo({"click", "5"});  // one notch towards the user
    EXPECT_EQ(d.settledScroll(), static_cast<int>(90 * scale)) << "scale " << scale;
  }
  onGui([] {
    setUiScale(1.0);
    relayout();
    return 0;
  });

  // Three notches, then at once a click on the other page's link: the new page stays at its top.
  const auto [x, y] = bodyPoint();
  const Link link = onGui([&] {
    uiSt().scroll = 0;
    relayout();
    return otherLink(tallA);
  });
  ASSERT_GE(link.page, 0) << "no link to another page";
  auto a = d.at(x, y), b = d.at(link.x, link.y);
  d.xdo({"mousemove", a[0], a[1], "click", "--repeat", "3", "--delay", "1", "5", "mousemove", b[0], b[1], "click",
         "1"});
  EXPECT_TRUE(waitUntil([&] { return onGui([&] { return uiSt().page == link.page; }); }))
      << link.page << " at " << link.x << "," << link.y << " page " << onGui([] { return uiSt().page; });
  EXPECT_EQ(d.settledScroll(), 0);
}

void draggingTheThumbScrolls(Driver& d) {
  onGui([] {
    uiSt().scroll = 0;
    windowSystem().invalidate(controlWindow());
    return 0;
  });
  const ScrollBarGeom g = onGui([] { return uiSt().scrollBar; });  // as that paint drew it
  ASSERT_GT(g.x1, 0) << "no scroll bar";
  const int sx = (g.x0 + g.x1) / 2, sy = g.thumbY + g.thumbH / 2, dy = 100;
  const int scrollMax = onGui([] { return uiSt().scrollMax; });
  auto a = d.at(sx, sy), b = d.at(sx, sy + dy);
  d.xdo({"mousemove", "--sync", a[0], a[1], "mousedown", "1", "mousemove", "--sync", b[0], b[1], "mouseup", "1"});
  const int len = g.bottom - g.top - g.thumbH;
  ASSERT_GT(len, 0);
  const int want = std::clamp(dy * scrollMax / len, 0, scrollMax);
  EXPECT_GT(want, 0);
  EXPECT_TRUE(waitUntil([&] { return onGui([] { return !uiSt().panelDrag.on; }); }));
  EXPECT_EQ(onGui([] { return uiSt().scroll; }), want);
}

void profilerOverlayOnThePreview(Driver& d) {
  const std::vector<int> show{60, 40, 200};  // B, G, R
  std::shared_ptr<Player> pl = newPlayer(std::make_shared<Project>(), "");
  const auto [pr, o] = onGui([&] {
    ShowOutput& out = showOutput();
    Frame f = newFrame(160, 90);
    for (std::size_t i = 0; i < f.Pix.size(); i += 4) std::copy(show.begin(), show.end(), f.Pix.begin() + i);
    {
      std::lock_guard g(out.presMu);
      out.pres = std::move(f);
    }
    out.hooks.player = [pl] { return pl; };
    {
      std::lock_guard g(pl->mu);
      pl->R->frameProfile.set(true);
    }
    navGo(uiSt(), 0);
    relayout();
    const RectXYWH r = uiSt().previewRect;
    windowSystem().invalidate(out.prev.load());
    return std::pair{r, frameProfileOverlay({"Waiting for a rendered scene."}, r.w, r.h, sc)};
  });
  ASSERT_EQ(o.lines.size(), 1u);
  std::vector<std::uint8_t> shot;
  const std::vector<int> backdrop{18, 12, 10};
  EXPECT_TRUE(waitUntil([&] {
    shot = d.client();
    return !shot.empty() && px(shot, d.cw, pr.x + o.left + 1, pr.y + o.top + 1) == backdrop;
  })) << "no overlay on the preview";
  if (!shot.empty()) {
    EXPECT_EQ(px(shot, d.cw, pr.x + o.right - 2, pr.y + o.bottom - 2), backdrop);
    EXPECT_EQ(px(shot, d.cw, pr.x + o.right + 1, pr.y + o.top + 1), show);
    EXPECT_EQ(px(shot, d.cw, pr.x + o.left + 1, pr.y + o.bottom + 1), show);
    EXPECT_EQ(px(shot, d.cw, pr.x + pr.w - 2, pr.y + pr.h - 2), show);
    writePng(BgraView{shot.data(), shot.size(), d.cw, d.ch}, (executableDir() / "screenshots" / "profiler.png").string());
  }
  onGui([] {
    ShowOutput& out = showOutput();
    out.hooks.player = nullptr;
    std::lock_guard g(out.presMu);
    out.pres.reset();
    return 0;
  });
}

TEST(ControlWindowOnX, RealPointerInputScreenshotsAndTheProfilerOverlay) {
  const std::string xdotool = findExecutable("xdotool");
  if (xdotool.empty()) GTEST_SKIP() << "xdotool missing";
  testing::PrivateX x;
  if (!x.start("1280x800x24")) GTEST_SKIP() << "no private X server";
  setenv("DISPLAY", x.display().c_str(), 1);
  auto made = makeSdlWindowSystem();
  ASSERT_TRUE(made) << made.error().message();
  WindowSystem* ws = made->get();
  auto prevWs = setWindowSystem(std::move(*made));
  resetThemeForTesting();
  resetPageRegistryForTesting();
  resetUiStateForTesting();

  ControlWindowOptions opt;
  opt.title = "Lumaweave X test";
  opt.windowed = true;
  auto ctl = buildControl(opt);
  ASSERT_TRUE(ctl) << ctl.error().message();

  Driver d(xdotool, x.display());
  std::thread driver([&] {
    // The client's place on the screen: the preview view's screen rectangle less its place in the client.
    const bool shown = waitUntil([&] {
      return onGui([&] {
        Rect v;
        if (!ws->windowRect(showOutput().prev.load(), v)) return false;
        const RectXYWH pr = uiSt().previewRect;
        d.ox = v.x - pr.x;
        d.oy = v.y - pr.y;
        ws->clientSize(*ctl, d.cw, d.ch);
        return d.cw > 0;
      });
    });
    EXPECT_TRUE(shown);
    EXPECT_LE(d.ox + d.cw, kScreenW);
    EXPECT_LE(d.oy + d.ch, kScreenH);
    if (shown) {
      pagesReachTheScreen(d);
      wheelScrollsThePage(d);
      draggingTheThumbScrolls(d);
      profilerOverlayOnThePreview(d);
    }
    ws->quit(0);
  });
  ws->runLoop();
  driver.join();
  ws->destroyWindow(*ctl);
  resetPageRegistryForTesting();
  resetThemeForTesting();
  setWindowSystem(std::move(prevWs));
}

}  // namespace
}  // namespace lw
