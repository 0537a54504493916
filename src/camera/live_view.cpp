#include "camera/live_view.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "base/hook_slot.h"
#include "base/log.h"
#include "camera/camera_jobs.h"
#include "camera/camera_session.h"
#include "platform/panic.h"
#include "platform/window_system.h"

namespace lw {

std::atomic<bool> liveCamOn{false};
std::atomic<bool> liveCamOwnsSession{false};

namespace {

std::mutex liveZoomMu;
// The following fields are protected by liveZoomMu. A zoom of 0 or less is not set yet (read as 1, centred).
double liveZoom = 0, liveCenterX = 0.5, liveCenterY = 0.5;

std::mutex livePanMu;
// The following fields are protected by livePanMu.
bool livePanning = false;
int livePanX = 0, livePanY = 0;
Clock::TimePoint lastDown{};

HookSlot<std::function<void()>>& hoverClear() {
  static HookSlot<std::function<void()>> s;
  return s;
}

void clearHover() {
  if (auto f = hoverClear().get(); *f) (*f)();
}

// Always called locked.
void setDefaultLocked() {
  if (liveZoom <= 0) {
    liveZoom = 1;
    liveCenterX = liveCenterY = 0.5;
  }
}

// The source index along one axis for every output position, cut towards zero and kept inside the picture.
void sampleAxis(std::vector<int>& out, int outLen, int offset, int fitted, int src, double zoom, double centre) {
  out.assign(std::size_t(outLen), -1);
  const double span = double(src) / zoom;
  for (int j = offset; j < offset + fitted && j < outLen; ++j) {
    const double v = double(src) * centre - span * 0.5 + (double(j - offset) / double(fitted)) * span;
    const double t = std::trunc(v);
    out[std::size_t(j)] = t < 0 ? 0 : (t > src - 1 ? src - 1 : int(t));
  }
}

double fitScale(int w, int h) { return std::min(double(kLiveW) / w, double(kLiveH) / h); }

}  // namespace

std::pair<std::optional<Frame>, std::int64_t> camLiveFrameZoomSeq(double zoom, double cx, double cy) {
  auto s = camRunningSession();
  if (!s) return {std::nullopt, 0};
  const CamFrameView v = camLatest();  // the slot's buffers are never written after they are stored
  const int w = v.w, h = v.h;
  if (w <= 0 || h <= 0 || !v.bgr || v.bgr->size() != std::size_t(w) * std::size_t(h) * 3) return {std::nullopt, 0};
  const double sc = fitScale(w, h);
  const int mw = int(w * sc), mh = int(h * sc);
  const int x0 = (kLiveW - mw) / 2, y0 = (kLiveH - mh) / 2;
  std::vector<int> xs, ys;
  sampleAxis(xs, kLiveW, x0, mw, w, zoom, cx);
  sampleAxis(ys, kLiveH, y0, mh, h, zoom, cy);
  Frame f = newFrame(kLiveW, kLiveH);
  const std::uint8_t* src = v.bgr->data();
  for (int i = 0; i < kLiveH; ++i) {
    std::uint8_t* row = f.Pix.data() + std::size_t(i) * kLiveW * 4;
    const int sy = ys[std::size_t(i)];
    for (int j = 0; j < kLiveW; ++j) {
      std::uint8_t* o = row + 4 * j;
      o[3] = 255;
      const int sx = xs[std::size_t(j)];
      if (sy < 0 || sx < 0) continue;  // the black bars
      const std::uint8_t* p = src + (std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 3;
      o[0] = p[0];
      o[1] = p[1];
      o[2] = p[2];
    }
  }
  return {std::move(f), v.seq};
}

std::optional<Frame> camLiveFrameZoom(double zoom, double cx, double cy) {
  return camLiveFrameZoomSeq(zoom, cx, cy).first;
}
std::optional<Frame> camLiveFrame() { return camLiveFrameZoom(1, 0.5, 0.5); }
std::optional<Frame> camLiveFrameView() {
  const LiveZoom z = liveZoomGet();
  return camLiveFrameZoom(z.zoom, z.cx, z.cy);
}
std::pair<std::optional<Frame>, std::int64_t> camLiveFrameViewSeq() {
  const LiveZoom z = liveZoomGet();
  return camLiveFrameZoomSeq(z.zoom, z.cx, z.cy);
}

LiveZoom liveZoomGet() {
  std::lock_guard lk(liveZoomMu);
  setDefaultLocked();
  return {liveZoom, liveCenterX, liveCenterY};
}

void liveZoomClamp() {
  std::lock_guard lk(liveZoomMu);
  setDefaultLocked();
  const double a = 0.5 / liveZoom;
  for (double* c : {&liveCenterX, &liveCenterY}) {
    if (*c < a) *c = a;
    if (*c > 1 - a) *c = 1 - a;
  }
}

double liveZoomAt(double factor, double px, double py) {
  {
    std::lock_guard lk(liveZoomMu);
    setDefaultLocked();
    const double z = liveZoom, nz = std::clamp(z * factor, 1.0, 8.0);
    if (nz == z) return z;
    liveCenterX = (px - 0.5) / z + liveCenterX - (px - 0.5) / nz;
    liveCenterY = (py - 0.5) / z + liveCenterY - (py - 0.5) / nz;
    liveZoom = nz;
  }
  liveZoomClamp();
  return liveZoomGet().zoom;
}

void liveZoomPanBy(double dx, double dy) {
  {
    std::lock_guard lk(liveZoomMu);
    setDefaultLocked();
    liveCenterX += dx;
    liveCenterY += dy;
  }
  liveZoomClamp();
}

void liveZoomReset() {
  std::lock_guard lk(liveZoomMu);
  liveZoom = 1;
  liveCenterX = liveCenterY = 0.5;
}

bool liveZoomWheel(int delta, int mx, int my, int left, int top, int width, int height) {
  if (width <= 0 || height <= 0 || mx < left || mx >= left + width || my < top || my >= top + height) return false;
  const CamFrameView v = camLatest();
  if (v.w <= 0 || v.h <= 0) return false;
  const double sc = fitScale(v.w, v.h);
  const double fx = v.w * sc / kLiveW, fy = v.h * sc / kLiveH;
  const double px = std::clamp((double(mx - left) / width - (1 - fx) * 0.5) / fx, 0.0, 1.0);
  const double py = std::clamp((double(my - top) / height - (1 - fy) * 0.5) / fy, 0.0, 1.0);
  (void)liveZoomAt(delta < 0 ? 0.8 : 1.25, px, py);
  return true;
}

void livePanBegin(int x, int y) {
  std::lock_guard lk(livePanMu);
  livePanning = true;
  livePanX = x;
  livePanY = y;
}

void livePanEnd() {
  std::lock_guard lk(livePanMu);
  livePanning = false;
}

bool livePanMove(int x, int y, double cw, double ch) {
  int dx, dy;
  {
    std::lock_guard lk(livePanMu);
    if (!livePanning) return false;
    dx = x - livePanX;
    dy = y - livePanY;
    livePanX = x;
    livePanY = y;
  }
  if (cw < 1 || ch < 1 || (dx == 0 && dy == 0)) return true;
  const CamFrameView v = camLatest();
  if (v.w <= 0 || v.h <= 0) return true;
  const double sc = fitScale(v.w, v.h);
  const double z = liveZoomGet().zoom;
  liveZoomPanBy(-(dx / cw) * (kLiveW / (v.w * sc)) / z, -(dy / ch) * (kLiveH / (v.h * sc)) / z);
  return true;
}

bool liveViewMouse(const WindowEvent& ev, int clientW, int clientH) {
  if (!liveCamOn.load()) return false;
  switch (ev.type) {
    case WindowEvent::Type::MouseDown: {
      if (ev.button != 1) return false;
      const Clock::TimePoint now = realClock().now();
      bool twice;
      {
        std::lock_guard lk(livePanMu);
        twice = lastDown != Clock::TimePoint{} && now - lastDown <= std::chrono::milliseconds(500);
        lastDown = twice ? Clock::TimePoint{} : now;
      }
      if (twice) {
        liveZoomReset();
        return true;
      }
      livePanBegin(ev.x, ev.y);
      return false;
    }
    case WindowEvent::Type::MouseUp:
      if (ev.button == 1) livePanEnd();
      return false;
    case WindowEvent::Type::MouseMove:
      return livePanMove(ev.x, ev.y, clientW, clientH);
    case WindowEvent::Type::Wheel:
      return liveZoomWheel(ev.wheel, ev.x, ev.y, 0, 0, clientW, clientH);
    default:
      return false;
  }
}

void toggleLiveCam() {
  try {
    if (liveCamOn.load()) {
      liveCamOn.store(false);
      liveZoomReset();
      clearHover();
      if (liveCamOwnsSession.exchange(false) && camJobStart("closing the live view")) {
        stopCamera();
        camJobEnd();
      }
      logf("%s", kLiveViewOffMsg);
      return;
    }
    auto s = camRunningSession();
    if (!s || !camSessionAlive(*s)) {
      if (!camJobStart("the live view")) return;
      auto started = startCamera();
      camJobEnd();
      if (!started) {
        logf("ERROR webcam live view: %v", started.error());
        return;
      }
      liveCamOwnsSession.store(true);
    }
    liveCamOn.store(true);
    clearHover();
    logf("%s", kLiveViewOnMsg);
  } catch (...) {
    logf("PANIC in live view: %v at %s", currentPanicText(), panicStack());
  }
}

void liveViewHandOver() {
  liveCamOn.store(false);
  liveCamOwnsSession.store(false);
  clearHover();
}

void setLiveViewHoverClear(std::function<void()> clear) { hoverClear().set(std::move(clear)); }

}  // namespace lw
