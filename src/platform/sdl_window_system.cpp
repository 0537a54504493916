// The real window system on SDL2 (X11 here, Xvfb in tests).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "base/format.h"
#include "platform/child_views.h"
#include "platform/process.h"
#include "platform/window_system.h"

namespace lw {

namespace {

using Clock = std::chrono::steady_clock;

int vkFromSdl(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return key::F1 + (k - SDLK_F1);
  switch (k) {
    case SDLK_BACKSPACE: return key::Backspace;
    case SDLK_TAB: return key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::Enter;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return key::Control;
    case SDLK_LALT:
    case SDLK_RALT: return key::Alt;
    case SDLK_ESCAPE: return key::Escape;
    case SDLK_SPACE: return key::Space;
    case SDLK_PAGEUP: return key::PageUp;
    case SDLK_PAGEDOWN: return key::PageDown;
    case SDLK_END: return key::End;
    case SDLK_HOME: return key::Home;
    case SDLK_LEFT: return key::Left;
    case SDLK_UP: return key::Up;
    case SDLK_RIGHT: return key::Right;
    case SDLK_DOWN: return key::Down;
    case SDLK_DELETE: return key::Delete;
    case SDLK_INSERT: return key::Insert;
    case SDLK_SLASH:
    case SDLK_KP_DIVIDE: return key::Slash;
    default: return 0;
  }
}

unsigned modsFromSdl(Uint16 m) {
  unsigned out = 0;
  if (m & KMOD_SHIFT) out |= mods::Shift;
  if (m & KMOD_CTRL) out |= mods::Control;
  if (m & KMOD_ALT) out |= mods::Alt;
  return out;
}

struct Timer {
  std::chrono::milliseconds every;
  Clock::time_point due;
};

class SdlWindowSystem final : public WindowSystem {
 public:
  explicit SdlWindowSystem(Uint32 wakeEvent) : wakeEvent_(wakeEvent), guiThread_(std::this_thread::get_id()) {}
  ~SdlWindowSystem() override {
    // No SDL_Quit: it unloads the X libraries, whose process-lifetime allocations the leak checker then
    // can no longer attribute. The process is ending anyway.
    for (auto& [id, w] : wins_) SDL_DestroyWindow(w.win);
  }

  std::string backendName() const override { return "sdl"; }

  Result<WindowId> createWindow(const WindowSpec& spec, WindowHandler handler) override {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (spec.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (spec.borderless) flags |= SDL_WINDOW_BORDERLESS;
    int x = spec.x < 0 ? SDL_WINDOWPOS_CENTERED : spec.x;
    int y = spec.y < 0 ? SDL_WINDOWPOS_CENTERED : spec.y;
    SDL_Window* win = SDL_CreateWindow(spec.title.c_str(), x, y, spec.width, spec.height, flags);
    if (!win) return fail(format("create window %q: %s", spec.title, SDL_GetError()));
    WindowId id = SDL_GetWindowID(win);
    std::lock_guard lk(mu_);
    Win& wi = wins_[id];
    wi.win = win;
    wi.handler = std::move(handler);
    return id;
  }

  void destroyWindow(WindowId w) override {
    std::vector<std::pair<WindowId, WindowHandler>> gone;
    WindowId parent = 0;
    Rect uncovered;
    {
      std::lock_guard lk(mu_);
      auto it = wins_.find(w);
      if (it == wins_.end() && !views_.contains(w)) return;
      parent = views_.parentOf(w);
      uncovered = views_.rect(w);
      gone = views_.remove(w);  // a window's views go first
      if (it != wins_.end()) {
        SDL_DestroyWindow(it->second.win);
        gone.emplace_back(w, std::move(it->second.handler));
        wins_.erase(it);
      }
      for (const auto& g : gone) {
        std::erase_if(timers_, [&g](auto& kv) { return kv.first.first == g.first; });
        paintPending_.erase(g.first);
      }
    }
    if (parent != 0) showArea(parent, uncovered);
    applyCursor();
    WindowEvent ev;
    ev.type = WindowEvent::Type::Destroyed;
    for (auto& [id, h] : gone) {
      if (h) h(id, ev);
    }
  }

  bool isWindow(WindowId w) override {
    std::lock_guard lk(mu_);
    return wins_.contains(w) || views_.contains(w);
  }

  bool isVisible(WindowId w) override {
    if (SDL_Window* win = find(w)) return (SDL_GetWindowFlags(win) & SDL_WINDOW_SHOWN) != 0;
    std::lock_guard lk(mu_);
    return views_.visible(w);
  }

  void showWindow(WindowId w, bool maximized) override {
    if (SDL_Window* win = find(w)) {
      SDL_ShowWindow(win);
      if (maximized) SDL_MaximizeWindow(win);
      invalidate(w);
    } else if (setViewVisible(w, true)) {
      invalidate(w);
    }
  }
  void hideWindow(WindowId w) override {
    if (SDL_Window* win = find(w)) {
      SDL_HideWindow(win);
    } else {
      setViewVisible(w, false);
    }
  }

  Result<WindowId> createView(WindowId parent, Rect r, WindowHandler handler) override {
    WindowId v = 0;
    {
      std::lock_guard lk(mu_);
      if (!wins_.contains(parent)) return fail("create view: no such window");
      v = views_.add(parent, r, std::move(handler));
    }
    showArea(parent, r);
    invalidate(v);
    return v;
  }

  void moveView(WindowId v, Rect r) override {
    WindowId parent = 0;
    Rect was;
    {
      std::lock_guard lk(mu_);
      was = views_.rect(v);
      if (!views_.move(v, r)) return;
      parent = views_.parentOf(v);
    }
    showArea(parent, was);
    showArea(parent, r);
    invalidate(v);
  }
  bool isMaximized(WindowId w) override {
    SDL_Window* win = find(w);
    return win && (SDL_GetWindowFlags(win) & SDL_WINDOW_MAXIMIZED) != 0;
  }
  void setTitle(WindowId w, const std::string& title) override {
    if (SDL_Window* win = find(w)) SDL_SetWindowTitle(win, title.c_str());
  }

  bool setFullscreenOn(WindowId w, int displayIndex) override {
    SDL_Window* win = find(w);
    SDL_Rect r;
    if (!win || SDL_GetDisplayBounds(displayIndex, &r) != 0) return false;
    SDL_SetWindowFullscreen(win, 0);
    SDL_SetWindowBordered(win, SDL_FALSE);
    SDL_SetWindowPosition(win, r.x, r.y);
    SDL_SetWindowSize(win, r.w, r.h);
    return SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }

  void setWindowed(WindowId w, int x, int y, int width, int height) override {
    if (SDL_Window* win = find(w)) {
      SDL_SetWindowFullscreen(win, 0);
      SDL_SetWindowBordered(win, SDL_TRUE);
      SDL_SetWindowPosition(win, x, y);
      SDL_SetWindowSize(win, width, height);
    }
  }

  void clientSize(WindowId w, int& width, int& height) override {
    width = height = 0;
    if (SDL_Window* win = find(w)) {
      SDL_GetWindowSize(win, &width, &height);
      return;
    }
    std::lock_guard lk(mu_);
    const Rect r = views_.rect(w);
    width = r.w;
    height = r.h;
  }

  bool windowRect(WindowId w, Rect& r) override {
    SDL_Window* win = find(w);
    if (!win) {
      WindowId parent = 0;
      {
        std::lock_guard lk(mu_);
        parent = views_.parentOf(w);
        r = views_.rect(w);
      }
      SDL_Window* pw = parent ? find(parent) : nullptr;
      if (!pw) return false;
      int px = 0, py = 0;
      SDL_GetWindowPosition(pw, &px, &py);
      r.x += px;
      r.y += py;
      return true;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(win, &top, &left, &bottom, &right);
    SDL_GetWindowPosition(win, &r.x, &r.y);
    SDL_GetWindowSize(win, &r.w, &r.h);
    r.x -= left;
    r.y -= top;
    r.w += left + right;
    r.h += top + bottom;
    return true;
  }

  Rect workArea() override {
    SDL_Rect u;
    if (SDL_GetDisplayUsableBounds(0, &u) != 0) return {};
    return Rect{u.x, u.y, u.w, u.h};
  }

  bool present(WindowId w, const BgraView& frame) override {
    WindowId parent = 0;
    Rect area;
    {
      std::lock_guard lk(mu_);
      if (views_.contains(w)) {
        if (!views_.setPicture(w, frame)) return false;
        if (!views_.visible(w)) return true;
        parent = views_.parentOf(w);
        area = views_.rect(w);
      }
    }
    if (parent != 0) return showArea(parent, area);
    SDL_Window* win = find(w);
    SDL_Surface* surf = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!surf || !frame.pixels || !blitOK(frame.width, frame.height, frame.size, surf->w, surf->h)) return false;
    {
      std::lock_guard lk(mu_);
      auto it = wins_.find(w);
      if (it == wins_.end()) return false;
      Win& wi = it->second;
      wi.base.resize(static_cast<std::size_t>(surf->w) * surf->h * 4);
      stretchBgra(frame, wi.base.data(), surf->w, surf->h);
      wi.baseW = surf->w;
      wi.baseH = surf->h;
    }
    return showArea(w, Rect{0, 0, surf->w, surf->h});
  }

  void invalidate(WindowId w) override {
    {
      std::lock_guard lk(mu_);
      if (views_.contains(w) && !views_.visible(w)) return;  // a hidden view is not painted
      if (!paintPending_.insert(w).second) return;
    }
    wake();
  }

  int runLoop() override {
    quitting_.store(false);
    while (!quitting_.load()) {
      drainTasks();
      if (quitting_.load()) break;
      paintPending();
      fireTimers();
      int timeoutMs = nextTimeoutMs();
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, timeoutMs)) {
        handle(ev);
        while (!quitting_.load() && SDL_PollEvent(&ev)) handle(ev);
      }
    }
    return quitCode_.load();
  }

  void quit(int code) override {
    quitCode_.store(code);
    quitting_.store(true);
    wake();
  }

  void post(std::function<void()> fn) override {
    {
      std::lock_guard lk(mu_);
      tasks_.push_back(std::move(fn));
    }
    wake();
  }

  void setTimer(WindowId w, int timerId, std::chrono::milliseconds every) override {
    if (every.count() <= 0) every = std::chrono::milliseconds(1);
    {
      std::lock_guard lk(mu_);
      timers_[{w, timerId}] = Timer{every, Clock::now() + every};
    }
    wake();
  }
  void killTimer(WindowId w, int timerId) override {
    std::lock_guard lk(mu_);
    timers_.erase({w, timerId});
  }

  void captureMouse(WindowId, bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

  void setHideCursorOver(WindowId w, bool on) override {
    {
      std::lock_guard lk(mu_);
      auto it = wins_.find(w);
      if (it == wins_.end()) return;
      it->second.hideCursor = on;
    }
    applyCursor();
  }

  bool keyDown(int vk) override {
    std::lock_guard lk(mu_);
    return keys_.contains(vk);
  }

  std::string clipboardText() override {
    return onGui<std::string>(
        [] {
          std::string out;
          if (!SDL_HasClipboardText()) return out;
          if (char* t = SDL_GetClipboardText()) {
            out = t;
            SDL_free(t);
          }
          return out;
        },
        std::string());
  }

  bool setClipboardText(const std::string& text) override {
    return onGui<bool>([text] { return SDL_SetClipboardText(text.c_str()) == 0; }, false);
  }

  int messageBox(const std::string& title, const std::string& text, MessageBoxKind kind) override {
    // SDL would run zenity itself when it is installed and wait for it without end; run it here instead, so
    // closing the program (quit) also closes a box nobody answers.
    if (const std::string zenity = findExecutable("zenity"); !zenity.empty()) {
      std::vector<std::string> argv{zenity, kind == MessageBoxKind::Info ? "--info" : "--question", "--no-markup",
                                    "--title=" + title, "--text=" + text};
      if (kind != MessageBoxKind::Info) {
        argv.push_back("--ok-label=Yes");
        argv.push_back("--cancel-label=No");
      }
      if (auto child = ChildProcess::start(argv, {})) {
        for (;;) {
          if (quitting_.load()) {
            (*child)->kill();
            (void)(*child)->wait(std::chrono::seconds(2));
            return kBoxFailed;
          }
          if (auto code = (*child)->wait(std::chrono::milliseconds(100))) {
            if (*code == 0) return kind == MessageBoxKind::Info ? kBoxOK : kBoxYes;
            if (*code == 1) return kind == MessageBoxKind::Info ? kBoxOK : kBoxNo;
            return kBoxFailed;
          }
        }
      }
    }
    SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                kBoxOK, "OK"};
    SDL_MessageBoxButtonData yn[2] = {{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxNo, "No"},
                                      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kBoxYes, "Yes"}};
    SDL_MessageBoxData data{};
    data.flags = kind == MessageBoxKind::Info ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_WARNING;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = kind == MessageBoxKind::Info ? 1 : 2;
    data.buttons = kind == MessageBoxKind::Info ? &ok : yn;
    int pressed = kBoxFailed;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return kBoxFailed;
    return pressed < 0 ? (kind == MessageBoxKind::Info ? kBoxOK : kBoxNo) : pressed;
  }

  std::vector<Monitor> displays() override {
    std::vector<Monitor> out;
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayBounds(i, &r) != 0) continue;
      Monitor m;
      m.X = r.x;
      m.Y = r.y;
      m.W = r.w;
      m.H = r.h;
      m.Name = format("DISPLAY%d", i + 1);
      m.Primary = i == 0;
      const char* name = SDL_GetDisplayName(i);
      m.ID = name ? name : "";
      out.push_back(std::move(m));
    }
    return out;
  }

  void setKeepAwake(bool on) override {
    onGui<bool>(
        [on] {
          if (on) {
            SDL_DisableScreenSaver();
          } else {
            SDL_EnableScreenSaver();
          }
          return true;
        },
        false);
  }

  int dpiForWindow(WindowId w) override {
    SDL_Window* win = w != 0 ? find(w) : nullptr;
    if (w != 0 && !win) return 0;
    int idx = win ? SDL_GetWindowDisplayIndex(win) : 0;
    float ddpi = 0;
    if (idx < 0 || SDL_GetDisplayDPI(idx, &ddpi, nullptr, nullptr) != 0 || !(ddpi >= 1 && ddpi < 10000)) return 0;
    return static_cast<int>(ddpi + 0.5f);
  }

 private:
  struct Win {
    SDL_Window* win = nullptr;
    WindowHandler handler;
    bool hideCursor = false;
    std::vector<std::uint8_t> base;  // the last picture presented, at the client size then
    int baseW = 0, baseH = 0;
  };

  // Shows or hides the pointer for the window it is over now (GUI thread).
  void applyCursor() {
    bool hide = false;
    if (SDL_Window* over = SDL_GetMouseFocus()) {
      std::lock_guard lk(mu_);
      auto it = wins_.find(SDL_GetWindowID(over));
      hide = it != wins_.end() && it->second.hideCursor;
    }
    if (hide == cursorHidden_) return;
    cursorHidden_ = hide;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
  }

  bool setViewVisible(WindowId v, bool on) {
    WindowId parent = 0;
    Rect r;
    {
      std::lock_guard lk(mu_);
      if (!views_.setVisible(v, on)) return false;
      parent = views_.parentOf(v);
      r = views_.rect(v);
    }
    showArea(parent, r);
    return true;
  }

  // Puts the part `area` of window w's picture on the screen: its last presented picture with its views
  // on top (GUI thread).
  bool showArea(WindowId w, Rect area) {
    SDL_Window* win = find(w);
    SDL_Surface* surf = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!surf) return false;
    const int l = std::max(0, area.x), t = std::max(0, area.y);
    const int r = std::min(surf->w, area.x + area.w), b = std::min(surf->h, area.y + area.h);
    if (r <= l || b <= t) return true;
    const Rect part{l, t, r - l, b - t};
    {
      std::lock_guard lk(mu_);
      auto it = wins_.find(w);
      if (it == wins_.end()) return false;
      const Win& wi = it->second;
      const BgraView base{wi.base.data(), wi.base.size(), wi.baseW, wi.baseH};
      if (SDL_BYTESPERPIXEL(surf->format->format) == 4 && surf->format->Bmask == 0xFF &&
          surf->format->Rmask == 0xFF0000) {
        if (SDL_MUSTLOCK(surf)) SDL_LockSurface(surf);
        views_.compose(w, base, static_cast<std::uint8_t*>(surf->pixels), surf->w, surf->h,
                       static_cast<std::size_t>(surf->pitch), part);
        if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
      } else {
        // A display of another pixel layout: compose in our own layout and let SDL convert.
        std::vector<std::uint8_t> tmp(static_cast<std::size_t>(surf->w) * surf->h * 4);
        views_.compose(w, base, tmp.data(), surf->w, surf->h, static_cast<std::size_t>(surf->w) * 4, part);
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(tmp.data(), surf->w, surf->h, 32, surf->w * 4,
                                                              SDL_PIXELFORMAT_RGB888);
        if (!src) return false;
        SDL_Rect sr{part.x, part.y, part.w, part.h};
        SDL_Rect dr = sr;
        const int rc = SDL_BlitSurface(src, &sr, surf, &dr);
        SDL_FreeSurface(src);
        if (rc != 0) return false;
      }
    }
    if (part.w == surf->w && part.h == surf->h) return SDL_UpdateWindowSurface(win) == 0;
    const SDL_Rect ur{part.x, part.y, part.w, part.h};
    return SDL_UpdateWindowSurfaceRects(win, &ur, 1) == 0;
  }

  SDL_Window* find(WindowId w) {
    std::lock_guard lk(mu_);
    auto it = wins_.find(w);
    return it == wins_.end() ? nullptr : it->second.win;
  }

  void wake() {
    SDL_Event ev{};
    ev.type = wakeEvent_;
    SDL_PushEvent(&ev);
  }

  // Runs fn on the GUI thread and waits up to 2 s for its answer (run directly on the GUI thread). fn
  // owns everything it touches: after a time-out it may still run later. Answers def on a time-out.
  template <class T>
  T onGui(std::function<T()> fn, T def) {
    if (std::this_thread::get_id() == guiThread_) return fn();
    struct State {
      std::mutex mu;
      std::condition_variable cv;
      bool done = false;
      T value{};
    };
    auto st = std::make_shared<State>();
    post([st, fn = std::move(fn)] {
      T v = fn();
      std::lock_guard lk(st->mu);
      st->value = std::move(v);
      st->done = true;
      st->cv.notify_all();
    });
    std::unique_lock lk(st->mu);
    if (!st->cv.wait_for(lk, std::chrono::seconds(2), [&] { return st->done; })) return def;
    return st->value;
  }

  void deliver(WindowId w, const WindowEvent& ev) {
    WindowHandler h;
    {
      std::lock_guard lk(mu_);
      auto it = wins_.find(w);
      h = it != wins_.end() ? it->second.handler : views_.handler(w);
    }
    if (h) h(w, ev);
  }

  void drainTasks() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lk(mu_);
      batch.swap(tasks_);
    }
    for (auto& fn : batch) fn();
  }

  void paintPending() {
    std::set<WindowId> batch;
    {
      std::lock_guard lk(mu_);
      batch.swap(paintPending_);
    }
    WindowEvent ev;
    ev.type = WindowEvent::Type::Paint;
    for (WindowId w : batch) {
      bool hiddenView = false;
      {
        std::lock_guard lk(mu_);
        hiddenView = views_.contains(w) && !views_.visible(w);
      }
      if (!hiddenView) deliver(w, ev);
    }
  }

  void fireTimers() {
    auto now = Clock::now();
    std::vector<std::pair<WindowId, int>> due;
    {
      std::lock_guard lk(mu_);
      for (auto& [k, t] : timers_) {
        if (t.due <= now) {
          due.push_back(k);
          t.due = now + t.every;
        }
      }
    }
    for (auto& [w, id] : due) {
      WindowEvent ev;
      ev.type = WindowEvent::Type::Timer;
      ev.timerId = id;
      deliver(w, ev);
    }
  }

  int nextTimeoutMs() {
    std::lock_guard lk(mu_);
    if (!tasks_.empty() || !paintPending_.empty()) return 0;
    auto now = Clock::now();
    std::chrono::milliseconds best(1000);
    for (auto& [k, t] : timers_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now);
      if (left < best) best = left;
    }
    return best.count() < 0 ? 0 : static_cast<int>(best.count()) + 1;
  }

  void handle(const SDL_Event& e) {
    if (e.type == wakeEvent_) return;
    WindowEvent ev;
    WindowId w = 0;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        w = e.window.windowID;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_EXPOSED: invalidate(w); return;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            ev.type = WindowEvent::Type::Resize;
            ev.w = e.window.data1;
            ev.h = e.window.data2;
            deliver(w, ev);
            invalidate(w);
            return;
          case SDL_WINDOWEVENT_LEAVE:
            applyCursor();
            ev.type = WindowEvent::Type::MouseLeave;
            break;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            ev.type = WindowEvent::Type::DpiChanged;
            ev.dpi = dpiForWindow(w);
            break;
          case SDL_WINDOWEVENT_ENTER:
          case SDL_WINDOWEVENT_FOCUS_GAINED: applyCursor(); return;
          case SDL_WINDOWEVENT_CLOSE: ev.type = WindowEvent::Type::Close; break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            applyCursor();
            ev.type = WindowEvent::Type::FocusLost;
            break;
          default: return;
        }
        break;
      case SDL_MOUSEMOTION:
        applyCursor();
        w = e.motion.windowID;
        ev.type = WindowEvent::Type::MouseMove;
        ev.x = e.motion.x;
        ev.y = e.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        w = e.button.windowID;
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::MouseDown : WindowEvent::Type::MouseUp;
        ev.x = e.button.x;
        ev.y = e.button.y;
        ev.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
        break;
      case SDL_MOUSEWHEEL: {
        w = e.wheel.windowID;
        ev.type = WindowEvent::Type::Wheel;
        ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        ev.mods = modsFromSdl(SDL_GetModState());
        // Where the pointer was when the wheel turned: by the time the event is read, SDL's pointer state
        // may already hold later moves.
        ev.x = e.wheel.mouseX;
        ev.y = e.wheel.mouseY;
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        w = e.key.windowID;
        ev.type = e.type == SDL_KEYDOWN ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp;
        ev.key = vkFromSdl(e.key.keysym.sym);
        ev.mods = modsFromSdl(e.key.keysym.mod);
        ev.repeat = e.key.repeat != 0;
        {
          std::lock_guard lk(mu_);
          if (ev.type == WindowEvent::Type::KeyDown) {
            keys_.insert(ev.key);
          } else {
            keys_.erase(ev.key);
          }
        }
        break;
      }
      case SDL_TEXTINPUT:
        w = e.text.windowID;
        ev.type = WindowEvent::Type::Text;
        ev.text = e.text.text;
        break;
      default: return;
    }
    std::vector<ChildViews::Delivery> to;
    {
      std::lock_guard lk(mu_);
      to = views_.route(w, ev);
    }
    for (const auto& d : to) deliver(d.to, d.ev);
  }

  const Uint32 wakeEvent_;
  const std::thread::id guiThread_;
  std::mutex mu_;
  std::map<WindowId, Win> wins_;
  std::map<std::pair<WindowId, int>, Timer> timers_;
  std::deque<std::function<void()>> tasks_;
  std::set<WindowId> paintPending_;
  std::set<int> keys_;
  ChildViews views_;
  std::atomic<bool> quitting_{false};
  bool cursorHidden_ = false;  // GUI thread
  std::atomic<int> quitCode_{0};
};

}  // namespace

void installX11DisplayLostHandler();  // x11_display_lost.cpp

Result<std::unique_ptr<WindowSystem>> makeSdlWindowSystem() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A real desktop only: without one, SDL would fall back to an off-screen driver nobody can see.
  if (!SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface through plain X11 images, not through an OpenGL renderer: nothing here needs a GPU.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return fail(format("SDL video: %s", SDL_GetError()));
  }
  installX11DisplayLostHandler();
  Uint32 wake = SDL_RegisterEvents(1);
  if (wake == static_cast<Uint32>(-1)) {
    SDL_Quit();
    return fail("SDL video: no user event left");
  }
  SDL_StartTextInput();
  return std::unique_ptr<WindowSystem>(new SdlWindowSystem(wake));
}

}  // namespace lw
