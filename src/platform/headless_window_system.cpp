#include "platform/headless_window_system.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <optional>
#include <set>

#include "platform/child_views.h"

namespace lw {

namespace {
using Clock = std::chrono::steady_clock;

struct HWindow {
  WindowHandler handler;
  std::string title;
  int x = 0, y = 0, w = 0, h = 0;
  bool visible = false;
  bool maximized = false;
  bool hideCursor = false;
  std::vector<std::uint8_t> pixels;  // client area, w x h x 4
  int frameW = 0, frameH = 0;
};

struct Timer {
  std::chrono::milliseconds every;
  Clock::time_point due;
};
}  // namespace

struct HeadlessWindowSystem::Impl {
  std::mutex mu;
  std::condition_variable cv;
  std::map<WindowId, HWindow> wins;
  std::map<std::pair<WindowId, int>, Timer> timers;
  ChildViews views;
  std::set<WindowId> paintPending;
  std::deque<std::function<void()>> tasks;
  std::vector<Monitor> displays{{0, 0, 1920, 1080, "DISPLAY1", true, "HEADLESS1#0"}};
  std::deque<int> answers;
  std::vector<Box> boxes;
  std::string clipboard;
  std::optional<Rect> workArea;
  std::optional<std::string> failCreate;
  std::optional<std::string> unavailable;
  std::set<int> keys;
  WindowId capture = 0;
  WindowId next = 1;
  bool keepAwake = false;
  bool quitting = false;
  int quitCode = 0;

  // Runs the handler of w (a window or a view) on the calling (GUI) thread, without holding the lock.
  void deliver(WindowId w, const WindowEvent& ev) {
    WindowHandler h;
    {
      std::lock_guard lk(mu);
      auto it = wins.find(w);
      h = it != wins.end() ? it->second.handler : views.handler(w);
    }
    if (h) h(w, ev);
  }

  // An event for a window: pointer events go where the views send them.
  void dispatch(WindowId w, const WindowEvent& ev) {
    std::vector<ChildViews::Delivery> to;
    {
      std::lock_guard lk(mu);
      if (!wins.contains(w)) {
        to.push_back({w, ev});
      } else {
        to = views.route(w, ev);
      }
    }
    for (const auto& d : to) deliver(d.to, d.ev);
  }
};

HeadlessWindowSystem::HeadlessWindowSystem() : d_(std::make_unique<Impl>()) {}
HeadlessWindowSystem::~HeadlessWindowSystem() = default;

void HeadlessWindowSystem::setDisplays(std::vector<Monitor> displays) {
  std::lock_guard lk(d_->mu);
  d_->displays = std::move(displays);
}

void HeadlessWindowSystem::scriptAnswers(std::deque<int> answers) {
  std::lock_guard lk(d_->mu);
  d_->answers = std::move(answers);
}

std::vector<HeadlessWindowSystem::Box> HeadlessWindowSystem::boxes() {
  std::lock_guard lk(d_->mu);
  return d_->boxes;
}

void HeadlessWindowSystem::inject(WindowId w, WindowEvent ev) {
  if (ev.type == WindowEvent::Type::KeyDown || ev.type == WindowEvent::Type::KeyUp) {
    std::lock_guard lk(d_->mu);
    if (ev.type == WindowEvent::Type::KeyDown) {
      d_->keys.insert(ev.key);
    } else {
      d_->keys.erase(ev.key);
    }
  }
  post([this, w, ev = std::move(ev)] { d_->dispatch(w, ev); });
}

std::vector<WindowId> HeadlessWindowSystem::windows() {
  std::lock_guard lk(d_->mu);
  std::vector<WindowId> out;
  for (auto& [id, _] : d_->wins) out.push_back(id);
  return out;
}

std::string HeadlessWindowSystem::title(WindowId w) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  return it == d_->wins.end() ? std::string() : it->second.title;
}

std::vector<std::uint8_t> HeadlessWindowSystem::frame(WindowId w, int& width, int& height) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  if (it == d_->wins.end()) return d_->views.picture(w, width, height);
  const HWindow& hw = it->second;
  width = hw.frameW;
  height = hw.frameH;
  if (hw.pixels.empty()) return {};
  std::vector<std::uint8_t> out(hw.pixels.size());
  d_->views.compose(w, BgraView{hw.pixels.data(), hw.pixels.size(), width, height}, out.data(), width, height,
                    static_cast<std::size_t>(width) * 4, Rect{0, 0, width, height});
  return out;
}

void HeadlessWindowSystem::setClientSize(WindowId w, int width, int height) {
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->wins.find(w);
    if (it == d_->wins.end()) return;
    it->second.w = width;
    it->second.h = height;
  }
  WindowEvent ev;
  ev.type = WindowEvent::Type::Resize;
  ev.w = width;
  ev.h = height;
  inject(w, ev);
  invalidate(w);
}

Result<WindowId> HeadlessWindowSystem::createWindow(const WindowSpec& spec, WindowHandler handler) {
  if (spec.width <= 0 || spec.height <= 0) return fail("create window: empty size");
  std::lock_guard lk(d_->mu);
  if (d_->unavailable) return fail(*d_->unavailable);
  if (d_->failCreate) {
    std::string m = std::move(*d_->failCreate);
    d_->failCreate.reset();
    return fail(m);
  }
  WindowId id = d_->next++;
  HWindow& hw = d_->wins[id];
  hw.handler = std::move(handler);
  hw.title = spec.title;
  hw.w = spec.width;
  hw.h = spec.height;
  hw.x = spec.x < 0 ? 0 : spec.x;
  hw.y = spec.y < 0 ? 0 : spec.y;
  return id;
}

void HeadlessWindowSystem::destroyWindow(WindowId w) {
  std::vector<std::pair<WindowId, WindowHandler>> gone;
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->wins.find(w);
    if (it == d_->wins.end() && !d_->views.contains(w)) return;
    gone = d_->views.remove(w);  // a window's views go first
    if (it != d_->wins.end()) {
      gone.emplace_back(w, std::move(it->second.handler));
      d_->wins.erase(it);
    }
    for (const auto& g : gone) {
      std::erase_if(d_->timers, [&g](auto& kv) { return kv.first.first == g.first; });
      d_->paintPending.erase(g.first);
    }
    if (d_->capture == w) d_->capture = 0;
  }
  WindowEvent ev;
  ev.type = WindowEvent::Type::Destroyed;
  for (auto& [id, h] : gone) {
    if (h) h(id, ev);
  }
}

bool HeadlessWindowSystem::isWindow(WindowId w) {
  std::lock_guard lk(d_->mu);
  return d_->wins.contains(w) || d_->views.contains(w);
}

bool HeadlessWindowSystem::isMaximized(WindowId w) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  return it != d_->wins.end() && it->second.maximized;
}

void HeadlessWindowSystem::setMaximized(WindowId w, bool on) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  if (it != d_->wins.end()) it->second.maximized = on;
}

void HeadlessWindowSystem::showWindow(WindowId w, bool maximized) {
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->wins.find(w);
    if (it != d_->wins.end()) {
      it->second.visible = true;
      if (maximized) it->second.maximized = true;
    } else if (!d_->views.setVisible(w, true)) {
      return;
    }
  }
  invalidate(w);
}

void HeadlessWindowSystem::hideWindow(WindowId w) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  if (it != d_->wins.end()) {
    it->second.visible = false;
  } else {
    d_->views.setVisible(w, false);
  }
}

bool HeadlessWindowSystem::isVisible(WindowId w) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  return it != d_->wins.end() ? it->second.visible : d_->views.visible(w);
}

Result<WindowId> HeadlessWindowSystem::createView(WindowId parent, Rect r, WindowHandler handler) {
  WindowId v = 0;
  {
    std::lock_guard lk(d_->mu);
    if (!d_->wins.contains(parent)) return fail("create view: no such window");
    v = d_->views.add(parent, r, std::move(handler));
  }
  invalidate(v);
  return v;
}

void HeadlessWindowSystem::moveView(WindowId v, Rect r) {
  {
    std::lock_guard lk(d_->mu);
    if (!d_->views.move(v, r)) return;
  }
  invalidate(v);
}

void HeadlessWindowSystem::setTitle(WindowId w, const std::string& title) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  if (it != d_->wins.end()) it->second.title = title;
}

bool HeadlessWindowSystem::setFullscreenOn(WindowId w, int displayIndex) {
  Monitor m;
  {
    std::lock_guard lk(d_->mu);
    if (displayIndex < 0 || displayIndex >= static_cast<int>(d_->displays.size())) return false;
    m = d_->displays[displayIndex];
    auto it = d_->wins.find(w);
    if (it == d_->wins.end()) return false;
    it->second.x = m.X;
    it->second.y = m.Y;
  }
  setClientSize(w, m.W, m.H);
  return true;
}

void HeadlessWindowSystem::setWindowed(WindowId w, int x, int y, int width, int height) {
  {
    std::lock_guard lk(d_->mu);
    auto it = d_->wins.find(w);
    if (it == d_->wins.end()) return;
    it->second.x = x;
    it->second.y = y;
  }
  setClientSize(w, width, height);
}

void HeadlessWindowSystem::clientSize(WindowId w, int& width, int& height) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  const Rect v = d_->views.rect(w);
  width = it == d_->wins.end() ? v.w : it->second.w;
  height = it == d_->wins.end() ? v.h : it->second.h;
}

bool HeadlessWindowSystem::windowRect(WindowId w, Rect& r) {
  std::lock_guard lk(d_->mu);
  if (d_->views.contains(w)) {
    auto p = d_->wins.find(d_->views.parentOf(w));
    if (p == d_->wins.end()) return false;
    r = d_->views.rect(w);
    r.x += p->second.x;
    r.y += p->second.y;
    return true;
  }
  auto it = d_->wins.find(w);
  if (it == d_->wins.end()) return false;
  r = Rect{it->second.x, it->second.y, it->second.w, it->second.h};
  return true;
}

void HeadlessWindowSystem::failNextCreate(std::string message) {
  std::lock_guard lk(d_->mu);
  d_->failCreate = std::move(message);
}

void HeadlessWindowSystem::setUnavailable(std::string reason) {
  std::lock_guard lk(d_->mu);
  d_->unavailable = std::move(reason);
  d_->displays.clear();
}

void HeadlessWindowSystem::setWorkArea(Rect r) {
  std::lock_guard lk(d_->mu);
  d_->workArea = r;
}

Rect HeadlessWindowSystem::workArea() {
  std::lock_guard lk(d_->mu);
  if (d_->workArea) return *d_->workArea;
  for (const Monitor& m : d_->displays) {
    if (m.Primary) return Rect{m.X, m.Y, m.W, m.H - 40};  // a panel along the bottom
  }
  return {};
}

bool HeadlessWindowSystem::present(WindowId w, const BgraView& frame) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  if (it == d_->wins.end()) return d_->views.setPicture(w, frame);
  HWindow& hw = it->second;
  if (!frame.pixels || !blitOK(frame.width, frame.height, frame.size, hw.w, hw.h)) return false;
  hw.pixels.resize(static_cast<std::size_t>(hw.w) * hw.h * 4);
  stretchBgra(frame, hw.pixels.data(), hw.w, hw.h);
  hw.frameW = hw.w;
  hw.frameH = hw.h;
  return true;
}

void HeadlessWindowSystem::invalidate(WindowId w) {
  {
    std::lock_guard lk(d_->mu);
    if (!d_->wins.contains(w) && !d_->views.visible(w)) return;  // a hidden view is not painted
    if (!d_->paintPending.insert(w).second) return;
  }
  post([this, w] {
    {
      std::lock_guard lk(d_->mu);
      d_->paintPending.erase(w);
      if (!d_->wins.contains(w) && !d_->views.visible(w)) return;
    }
    WindowEvent ev;
    ev.type = WindowEvent::Type::Paint;
    d_->deliver(w, ev);
  });
}

int HeadlessWindowSystem::runLoop() {
  std::unique_lock lk(d_->mu);
  d_->quitting = false;
  for (;;) {
    if (d_->quitting) break;
    if (!d_->tasks.empty()) {
      auto fn = std::move(d_->tasks.front());
      d_->tasks.pop_front();
      lk.unlock();
      fn();
      lk.lock();
      continue;
    }
    auto now = Clock::now();
    Clock::time_point nextDue = Clock::time_point::max();
    std::pair<WindowId, int> dueKey{0, 0};
    for (auto& [k, t] : d_->timers) {
      if (t.due < nextDue) {
        nextDue = t.due;
        dueKey = k;
      }
    }
    if (nextDue <= now) {
      auto& t = d_->timers[dueKey];
      t.due = now + t.every;
      lk.unlock();
      WindowEvent ev;
      ev.type = WindowEvent::Type::Timer;
      ev.timerId = dueKey.second;
      d_->deliver(dueKey.first, ev);
      lk.lock();
      continue;
    }
    if (nextDue == Clock::time_point::max()) {
      d_->cv.wait(lk);
    } else {
      d_->cv.wait_until(lk, nextDue);
    }
  }
  d_->quitting = false;
  return d_->quitCode;
}

void HeadlessWindowSystem::quit(int code) {
  std::lock_guard lk(d_->mu);
  d_->quitting = true;
  d_->quitCode = code;
  d_->cv.notify_all();
}

void HeadlessWindowSystem::post(std::function<void()> fn) {
  std::lock_guard lk(d_->mu);
  d_->tasks.push_back(std::move(fn));
  d_->cv.notify_all();
}

void HeadlessWindowSystem::setTimer(WindowId w, int timerId, std::chrono::milliseconds every) {
  std::lock_guard lk(d_->mu);
  if (every.count() <= 0) every = std::chrono::milliseconds(1);
  d_->timers[{w, timerId}] = Timer{every, Clock::now() + every};
  d_->cv.notify_all();
}

void HeadlessWindowSystem::killTimer(WindowId w, int timerId) {
  std::lock_guard lk(d_->mu);
  d_->timers.erase({w, timerId});
}

void HeadlessWindowSystem::captureMouse(WindowId w, bool on) {
  std::lock_guard lk(d_->mu);
  if (on) {
    d_->capture = w;
  } else if (d_->capture == w) {
    d_->capture = 0;
  }
}

void HeadlessWindowSystem::setHideCursorOver(WindowId w, bool on) {
  std::lock_guard lk(d_->mu);
  if (auto it = d_->wins.find(w); it != d_->wins.end()) it->second.hideCursor = on;
}

bool HeadlessWindowSystem::hidesCursorOver(WindowId w) {
  std::lock_guard lk(d_->mu);
  auto it = d_->wins.find(w);
  return it != d_->wins.end() && it->second.hideCursor;
}

WindowId HeadlessWindowSystem::mouseCapture() {
  std::lock_guard lk(d_->mu);
  return d_->capture;
}

bool HeadlessWindowSystem::keyDown(int vk) {
  std::lock_guard lk(d_->mu);
  return d_->keys.contains(vk);
}

std::string HeadlessWindowSystem::clipboardText() {
  std::lock_guard lk(d_->mu);
  return d_->clipboard;
}

bool HeadlessWindowSystem::setClipboardText(const std::string& text) {
  std::lock_guard lk(d_->mu);
  d_->clipboard = text;
  return true;
}

int HeadlessWindowSystem::messageBox(const std::string& title, const std::string& text, MessageBoxKind kind) {
  std::lock_guard lk(d_->mu);
  d_->boxes.push_back(Box{title, text, kind});
  if (d_->unavailable) return kBoxFailed;
  if (!d_->answers.empty()) {
    int a = d_->answers.front();
    d_->answers.pop_front();
    return a;
  }
  return kind == MessageBoxKind::Info ? kBoxOK : kBoxNo;
}

std::vector<Monitor> HeadlessWindowSystem::displays() {
  std::lock_guard lk(d_->mu);
  return d_->displays;
}

void HeadlessWindowSystem::setKeepAwake(bool on) {
  std::lock_guard lk(d_->mu);
  d_->keepAwake = on;
}

bool HeadlessWindowSystem::keepAwake() {
  std::lock_guard lk(d_->mu);
  return d_->keepAwake;
}

std::unique_ptr<WindowSystem> makeHeadlessWindowSystem() { return std::make_unique<HeadlessWindowSystem>(); }

}  // namespace lw
