#include "platform/window_system.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

#include "base/log.h"
#include "platform/headless_window_system.h"
#include "platform/panic.h"

namespace lw {

bool blitOK(int frameW, int frameH, std::size_t bufLen, int clientW, int clientH) {
  if (frameW <= 0 || frameH <= 0 || clientW <= 0 || clientH <= 0) return false;
  return bufLen / 4 / static_cast<std::size_t>(frameW) >= static_cast<std::size_t>(frameH);
}

void stretchBgra(const BgraView& src, std::uint8_t* dst, int dstW, int dstH) {
  if (!src.pixels || src.width <= 0 || src.height <= 0 || dstW <= 0 || dstH <= 0) return;
  const std::size_t srcStride = static_cast<std::size_t>(src.width) * 4;
  if (src.width == dstW && src.height == dstH) {
    std::memcpy(dst, src.pixels, srcStride * dstH);
    return;
  }
  std::vector<int> colMap(dstW);
  for (int x = 0; x < dstW; ++x) {
    colMap[x] = static_cast<int>(static_cast<std::int64_t>(x) * src.width / dstW);
  }
  for (int y = 0; y < dstH; ++y) {
    const int sy = static_cast<int>(static_cast<std::int64_t>(y) * src.height / dstH);
    const std::uint32_t* srow = reinterpret_cast<const std::uint32_t*>(src.pixels + srcStride * sy);
    std::uint8_t* drow = dst + static_cast<std::size_t>(dstW) * 4 * y;
    for (int x = 0; x < dstW; ++x) {
      std::uint32_t px;
      std::memcpy(&px, srow + colMap[x], 4);
      std::memcpy(drow + 4 * x, &px, 4);
    }
  }
}

namespace {
std::mutex gHookMu;
std::function<void()> gDisplayLost;
}  // namespace

void setDisplayLostHook(std::function<void()> hook) {
  std::lock_guard lk(gHookMu);
  gDisplayLost = std::move(hook);
}

void runDisplayLostHook() {
  std::function<void()> h;
  {
    std::lock_guard lk(gHookMu);
    h = gDisplayLost;
  }
  if (h) {
    try {
      h();
    } catch (...) {
    }
  }
}

namespace {
std::mutex gWsMu;
std::unique_ptr<WindowSystem> gWs;
}  // namespace

WindowSystem& windowSystem() {
  std::lock_guard lk(gWsMu);
  if (!gWs) {
    const char* which = std::getenv("LW_PLATFORM");
    if (which && std::string_view(which) == "headless") {
      gWs = makeHeadlessWindowSystem();
    } else {
      auto sdl = makeSdlWindowSystem();
      if (sdl) {
        gWs = std::move(*sdl);
      } else {
        // No display: windows cannot be made, so start-up ends at the control window.
        logf("Window system unavailable: %v", sdl.error());
        auto none = std::make_unique<HeadlessWindowSystem>();
        none->setUnavailable(sdl.error().message());
        gWs = std::move(none);
      }
    }
  }
  return *gWs;
}

std::unique_ptr<WindowSystem> setWindowSystem(std::unique_ptr<WindowSystem> ws) {
  std::lock_guard lk(gWsMu);
  std::swap(gWs, ws);
  return ws;
}

void screenWH(int& width, int& height) {
  Rect r = windowSystem().workArea();
  if (r.w > 0 && r.h > 0) {
    width = r.w;
    height = r.h;
    return;
  }
  width = height = 0;
  for (const Monitor& m : windowSystem().displays()) {
    if (m.Primary) {
      width = m.W;
      height = m.H;
      return;
    }
  }
}

void centerOver(WindowId w, int boxW, int boxH, int& x, int& y) {
  Rect r;
  if (!windowSystem().windowRect(w, r)) r = Rect{};
  x = r.x + (r.w - boxW) / 2;
  y = r.y + (r.h - boxH) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
}

std::vector<Monitor> listMonitors() {
  try {
    return windowSystem().displays();
  } catch (const std::exception& e) {
    logf("PANIC while listing displays: %v", panicText(e));
  } catch (...) {
    logf("PANIC while listing displays: %v", "unknown exception");
  }
  return {};
}

std::string monitorStableIDFromPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t pos = path.find('#', start);
    parts.push_back(path.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  if (parts.size() >= 3) return std::string(parts[1]) + "#" + std::string(parts[2]);
  return std::string(path);
}

}  // namespace lw

#if defined(__SANITIZE_ADDRESS__)
// Font, drawing and display libraries keep process-lifetime caches that the leak checker would report.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libSDL2\nleak:libX11.so\nleak:libglib-2.0\n"
         "leak:libgobject-2.0\nleak:libharfbuzz\nleak:libdbus-1\nleak:libxcb\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

#if defined(__SANITIZE_THREAD__)
// The font and drawing libraries are not built for the race checker; their inner thread pools look racy.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\nrace:libglib-2.0\nrace:libpango\nrace:libcairo.so\nrace:libSDL2\n"
         "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n";
}
#endif
