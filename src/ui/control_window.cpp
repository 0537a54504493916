#include "ui/control_window.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/startup_shared.h"
#include "base/task.h"
#include "platform/canvas.h"
#include "platform/panic.h"
#include "platform/ui_watchdog.h"
#include "ui/keyboard.h"
#include "ui/layout.h"
#include "ui/mouse_routing.h"
#include "ui/painter.h"
#include "ui/preview_view.h"
#include "ui/status_line.h"
#include "ui/theme.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {
std::atomic<WindowId> gCtl{0};
ControlWindowOptions gOpt;
std::atomic<std::thread::id> gGuiThread{};
int gMouseX = 0, gMouseY = 0;
constexpr int kTickTimer = 1, kPanelScrollTimer = 0x4C57;

MouseHost host(WindowId w) {
  MouseHost h;
  h.repaint = [w] { windowSystem().invalidate(w); };
  h.relayout = [] { relayout(); };
  h.capture = [w](bool on) { windowSystem().captureMouse(w, on); };
  h.scrollTimer = [w](bool on) {
    if (on) {
      windowSystem().setTimer(w, kPanelScrollTimer, std::chrono::milliseconds(16));
    } else {
      windowSystem().killTimer(w, kPanelScrollTimer);
    }
  };
  return h;
}

// The status line in the bottom margin right of the navigation column, and the hover hint beside the
// pointer, drawn over the page.
void paintOverlays(Canvas& c, uiState& s, int W, int H) {
  const Theme& th = theme();
  const UiFont small = uiFonts().fontSmall;
  const bool mon = !gOpt.monitorShown || gOpt.monitorShown();
  if (!s.statusLine.empty() && mon) {
    text(c, s.statusLine, sc(216) + sc(16), H - sc(16), W - sc(16), H, small, th.colDim,
         dt::SingleLine | dt::VCenter | dt::EndEllipsis);
  }
  if (s.hint.empty()) return;
  const int tw = std::min(textW(c, s.hint, small) + sc(16), W);
  const int th2 = textLineH(c, small) + sc(8);
  int x = gMouseX + sc(16), y = gMouseY + sc(20);
  if (x + tw > W) x = std::max(0, W - tw);
  if (y + th2 > H) y = std::max(0, gMouseY - th2 - sc(4));
  fillRR(c, x, y, x + tw, y + th2, sc(4), th.colPanel2, th.colBorder);
  text(c, s.hint, x + sc(8), y, x + tw - sc(4), y + th2, small, th.colText,
       dt::SingleLine | dt::VCenter | dt::EndEllipsis);
}

// The scale of the display the window is on now.
void adoptWindowDpi(WindowId w) {
  if (const int dpi = windowSystem().dpiForWindow(w); dpi > 0) {
    uiRescale(dpi, uiServices().system.textBig && uiServices().system.textBig());
  }
}

void onPaint(WindowId w) {
  adoptWindowDpi(w);
  int cw = 0, ch = 0;
  windowSystem().clientSize(w, cw, ch);
  if (cw <= 0 || ch <= 0) return;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(cw) * ch * 4);
  paintControl(px.data(), cw, ch);
  placePreview(uiSt().previewRect);
  previewOcclusion(uiSt());
  windowSystem().present(w, BgraView{px.data(), px.size(), cw, ch});
}

void onTimer(WindowId w) {
  if (gOpt.onTick) runGuarded("control window tick", gOpt.onTick);
  uiState& s = uiSt();
  s.pumpLog();
  s.statusLine = statusLineFor(currentStatusInputs());
  windowSystem().invalidate(w);
}

long long ctlProc(WindowId w, const WindowEvent& ev) {
  uiStampActivity();
  uiState& s = uiSt();
  switch (ev.type) {
    case WindowEvent::Type::Paint: onPaint(w); break;
    case WindowEvent::Type::Close:
      if (!gOpt.closeGate || gOpt.closeGate()) windowSystem().destroyWindow(w);
      break;
    case WindowEvent::Type::Destroyed:
      gCtl.store(0);
      if (gOpt.onDestroyed) gOpt.onDestroyed();
      windowSystem().quit(0);
      break;
    case WindowEvent::Type::Timer:
      if (ev.timerId == kPanelScrollTimer) {
        advancePanelScroll(s, host(w));
      } else {
        onTimer(w);
      }
      break;
    case WindowEvent::Type::Resize:
      relayout();
      windowSystem().invalidate(w);
      break;
    case WindowEvent::Type::MouseMove:
      gMouseX = ev.x;
      gMouseY = ev.y;
      mouseMove(s, ev.x, ev.y, host(w));
      break;
    case WindowEvent::Type::MouseDown:
      gMouseX = ev.x;
      gMouseY = ev.y;
      if (ev.button == 1) mouseDown(s, ev.x, ev.y, host(w));
      break;
    case WindowEvent::Type::MouseUp:
      gMouseX = ev.x;
      gMouseY = ev.y;
      if (ev.button == 1) mouseUp(s, ev.x, ev.y, host(w));
      break;
    case WindowEvent::Type::Wheel:
      gMouseX = ev.x;
      gMouseY = ev.y;
      mouseWheel(s, ev.x, ev.y, ev.wheel * 120, (ev.mods & mods::Shift) != 0, host(w));
      break;
    case WindowEvent::Type::MouseLeave: mouseLeave(s, host(w)); break;
    case WindowEvent::Type::DpiChanged:
      uiRescale(ev.dpi, uiServices().system.textBig && uiServices().system.textBig());
      relayout();
      windowSystem().invalidate(w);
      break;
    case WindowEvent::Type::KeyDown: {
      controlKeyDown(s, ev.key, ev.mods, ev.repeat, host(w));
      if (const int ch = keyCharCode(ev.key, ev.mods)) controlChar(s, ch, host(w));
      break;
    }
    case WindowEvent::Type::Text: controlText(s, ev.text, host(w)); break;
    default: break;
  }
  return 0;
}

void runUiTask(const std::function<void()>& fn) {
  uiStampActivity();
  try {
    fn();
  } catch (...) {
    logf("PANIC in ui task: %v", currentPanicText());
  }
}

bool onGuiThread() { return gGuiThread.load() == std::this_thread::get_id(); }

}  // namespace

void relayout() {
  const WindowId w = gCtl.load();
  if (w == 0) return;
  adoptWindowDpi(w);
  int cw = 0, ch = 0;
  windowSystem().clientSize(w, cw, ch);
  if (cw < 100 || ch < 100) return;
  uiState& s = uiSt();
  std::vector<widget> ws = layoutUI(s, cw, ch);
  {
    std::lock_guard g(s.mu);
    s.widgets = std::move(ws);
    s.clientW = cw;
    s.clientH = ch;
  }
  placePreview(s.previewRect);
}

Rect ctlWindowPlacement(int workW, int workH) {
  Rect r{60, 40, sc(1240), sc(840)};
  if (workW > 0 && workW - 20 < r.w) r.w = workW - 20;
  if (workH > 0 && workH - 40 < r.h) r.h = workH - 40;
  if (workW > 0 && workW < r.w + 60) r.x = std::max(0, (workW - r.w) / 2);
  if (workH > 0 && workH < r.h + 40) r.y = std::max(0, (workH - r.h) / 2);
  return r;
}

void paintControl(std::uint8_t* pixels, int width, int height) {
  uiState& s = uiSt();
  if (width >= 100 && height >= 100) {
    std::vector<widget> ws = layoutUI(s, width, height);
    std::lock_guard g(s.mu);
    s.widgets = std::move(ws);
    s.clientW = width;
    s.clientH = height;
  }
  Canvas c(pixels, width, height);
  paint(s, c, width, height);
  paintOverlays(c, s, width, height);
  c.flush();
}

Result<WindowId> buildControl(const ControlWindowOptions& opt) {
  gOpt = opt;
  gGuiThread.store(std::this_thread::get_id());
  WindowSystem& wsys = windowSystem();
  // The scale and fonts for the primary display, the window's own display later.
  const bool bigText = uiServices().system.textBig && uiServices().system.textBig();
  uiInit(wsys.dpiForWindow(0));
  if (bigText) uiFontBoost(1.2);
  int workW = 0, workH = 0;
  screenWH(workW, workH);
  const Rect at = ctlWindowPlacement(workW, workH);
  logf("UITRACE create req=%dx%d at=%d,%d workarea=%dx%d scale=%.3f", at.w, at.h, at.x, at.y, workW, workH,
       uiScale());
  WindowSpec spec;
  spec.title = opt.title;
  spec.x = at.x;
  spec.y = at.y;
  spec.width = at.w;
  spec.height = at.h;
  auto w = wsys.createWindow(spec, [](WindowId id, const WindowEvent& ev) {
    guardWindowCallback(static_cast<int>(ev.type), [&] { return ctlProc(id, ev); });
  });
  if (!w) return std::unexpected(errorf("control window: %w", w.error()));
  gCtl.store(*w);
  int cw = 0, ch = 0;
  wsys.clientSize(*w, cw, ch);
  logf("UITRACE created client=%dx%d", cw, ch);
  (void)createPreview(*w);  // fails only without its window, which is there
  adoptWindowDpi(*w);
  wsys.setTimer(*w, kTickTimer, std::chrono::milliseconds(400));
  wsys.showWindow(*w, !opt.windowed);
  relayout();
  wsys.clientSize(*w, cw, ch);
  logf("UITRACE post-show client=%dx%d scale=%.3f", cw, ch, uiScale());
  if (!opt.windowed) {
    logf("Window: opened maximized on this screen (drag it smaller and close it that way to start un-maximized "
         "next time).");
  }
  return *w;
}

WindowId controlWindow() { return gCtl.load(); }

bool controlMaximized() {
  const WindowId w = gCtl.load();
  return w != 0 && windowSystem().isMaximized(w);
}

void requestCloseControl() {
  windowSystem().post([] {
    WindowId w = gCtl.load();
    if (w == 0) {
      windowSystem().quit(0);
      return;
    }
    WindowEvent ev;
    ev.type = WindowEvent::Type::Close;
    guardWindowCallback(static_cast<int>(ev.type), [&] { return ctlProc(w, ev); });
  });
}

void drainUiQueue() {
  while (auto fn = uiQueue().tryPop()) runUiTask(*fn);
  if (WindowId w = gCtl.load()) windowSystem().invalidate(w);
}

void ui(std::function<void()> fn) {
  if (onGuiThread()) {
    if (!uiQueue().tryPush(fn)) {
      runUiTask(fn);  // the GUI thread drains the queue itself, so it must never wait on it
      return;
    }
  } else {
    uiQueue().push(std::move(fn));
  }
  windowSystem().post(drainUiQueue);
}

bool uiWait(std::function<void()> fn, std::chrono::milliseconds timeout) {
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool started = false, done = false, abandoned = false;
    std::exception_ptr panic;
  };
  auto sh = std::make_shared<Shared>();
  ui([sh, fn = std::move(fn)] {
    {
      std::lock_guard g(sh->mu);
      if (sh->abandoned) return;
      sh->started = true;
    }
    std::exception_ptr panic;
    try {
      fn();
    } catch (...) {
      panic = std::current_exception();
    }
    std::lock_guard g(sh->mu);
    sh->done = true;
    sh->panic = panic;
    sh->cv.notify_all();
  });
  std::unique_lock g(sh->mu);
  const bool done = sh->cv.wait_for(g, timeout, [&] { return sh->done; });
  if (!done) {
    if (!sh->started) sh->abandoned = true;
    return false;
  }
  if (sh->panic) std::rethrow_exception(sh->panic);
  return true;
}

}  // namespace lw
