#include "ui/control_window.h"

#include <atomic>
#include <vector>

#include "base/log.h"
#include "platform/canvas.h"
#include "platform/panic.h"
#include "platform/system_monitor.h"
#include "platform/ui_watchdog.h"

namespace lw {

namespace {
std::atomic<WindowId> gCtl{0};
ControlWindowOptions gOpt;
constexpr int kMonitorTimer = 1;

void onPaint(WindowId w) {
  int cw = 0, ch = 0;
  windowSystem().clientSize(w, cw, ch);
  if (cw <= 0 || ch <= 0) return;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(cw) * ch * 4);
  const bool mon = !gOpt.monitorShown || gOpt.monitorShown();
  paintControl(px.data(), cw, ch, gOpt.title, mon ? sysStatus() : std::string());
  windowSystem().present(w, BgraView{px.data(), px.size(), cw, ch});
}

long long ctlProc(WindowId w, const WindowEvent& ev) {
  uiStampActivity();
  switch (ev.type) {
    case WindowEvent::Type::Paint: onPaint(w); break;
    case WindowEvent::Type::Close: windowSystem().destroyWindow(w); break;
    case WindowEvent::Type::Destroyed:
      gCtl.store(0);
      if (gOpt.onDestroyed) gOpt.onDestroyed();
      windowSystem().quit(0);
      break;
    case WindowEvent::Type::Timer:
    case WindowEvent::Type::Resize: windowSystem().invalidate(w); break;
    default: break;
  }
  return 0;
}
}  // namespace

void paintControl(std::uint8_t* pixels, int width, int height, const std::string& title, const std::string& status) {
  Canvas c(pixels, width, height);
  const Rgb bg{24, 26, 32}, panel{36, 40, 50}, text{230, 232, 238}, dim{150, 156, 170};
  c.clear(bg);
  c.fillRect(0, 0, width, 48, panel);
  c.drawTextInBox(16, 0, width - 32, 48, title, FontSpec{"DejaVu Sans", 18, true}, text, TextAlign::Left);
  c.drawText(16, 72, "Starting up. The pages appear here as they are added.", FontSpec{"DejaVu Sans", 14, false}, dim);
  if (!status.empty()) {
    c.fillRect(0, height - 28, width, 28, panel);
    c.drawTextInBox(16, height - 28, width - 32, 28, status, FontSpec{"DejaVu Sans", 12, false}, dim,
                    TextAlign::Right);
  }
}

Result<WindowId> buildControl(const ControlWindowOptions& opt) {
  gOpt = opt;
  WindowSpec spec;
  spec.title = opt.title;
  spec.width = 1280;
  spec.height = 800;
  auto w = windowSystem().createWindow(spec, [](WindowId id, const WindowEvent& ev) {
    guardWindowCallback(static_cast<int>(ev.type), [&] { return ctlProc(id, ev); });
  });
  if (!w) return std::unexpected(errorf("control window: %w", w.error()));
  gCtl.store(*w);
  windowSystem().showWindow(*w, !opt.windowed);
  windowSystem().setTimer(*w, kMonitorTimer, std::chrono::milliseconds(2000));
  return *w;
}

WindowId controlWindow() { return gCtl.load(); }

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

void ui(std::function<void()> fn) {
  windowSystem().post([fn = std::move(fn)] {
    uiStampActivity();
    try {
      fn();
    } catch (...) {
      logf("PANIC in ui task: %v", currentPanicText());
    }
    if (WindowId w = gCtl.load()) windowSystem().invalidate(w);
  });
}

}  // namespace lw
