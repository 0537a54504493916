// The in-memory window system for tests: windows are frames in memory, events are injected, displays
// are configured, message boxes answer from a script and keep their texts.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/window_system.h"

namespace lw {

class HeadlessWindowSystem : public WindowSystem {
 public:
  struct Box {
    std::string title, text;
    MessageBoxKind kind;
  };

  HeadlessWindowSystem();
  ~HeadlessWindowSystem() override;

  // Test controls (any thread).
  void setDisplays(std::vector<Monitor> displays);
  // Answers for the next message boxes, in order; without a script an information box answers OK and
  // a question No.
  void scriptAnswers(std::deque<int> answers);
  std::vector<Box> boxes();
  // Delivers an event to a window's handler on the GUI thread.
  void inject(WindowId w, WindowEvent ev);
  std::vector<WindowId> windows();
  std::string title(WindowId w);
  bool visible(WindowId w) { return isVisible(w); }
  // The client area as last presented with its views on top (width x height x 4 bytes), or a view's own
  // picture; empty before the first present.
  std::vector<std::uint8_t> frame(WindowId w, int& width, int& height);
  void setClientSize(WindowId w, int width, int height);  // sends Resize
  void setWorkArea(Rect r);
  // The next createWindow fails with this message.
  void failNextCreate(std::string message);
  // Stands in for a display that cannot be reached: every window creation fails with the reason and no
  // message box can be shown.
  void setUnavailable(std::string reason);

  std::string backendName() const override { return "headless"; }
  Result<WindowId> createWindow(const WindowSpec& spec, WindowHandler handler) override;
  void destroyWindow(WindowId w) override;
  bool isWindow(WindowId w) override;
  void showWindow(WindowId w, bool maximized) override;
  void hideWindow(WindowId w) override;
  bool isMaximized(WindowId w) override;
  void setMaximized(WindowId w, bool on);  // the user maximised or restored the window
  void setTitle(WindowId w, const std::string& title) override;
  bool setFullscreenOn(WindowId w, int displayIndex) override;
  void setWindowed(WindowId w, int x, int y, int width, int height) override;
  void clientSize(WindowId w, int& width, int& height) override;
  bool windowRect(WindowId w, Rect& r) override;
  Rect workArea() override;
  bool present(WindowId w, const BgraView& frame) override;
  void invalidate(WindowId w) override;
  Result<WindowId> createView(WindowId parent, Rect r, WindowHandler handler) override;
  void moveView(WindowId v, Rect r) override;
  bool isVisible(WindowId w) override;
  int runLoop() override;
  void quit(int code) override;
  void post(std::function<void()> fn) override;
  void setTimer(WindowId w, int timerId, std::chrono::milliseconds every) override;
  void killTimer(WindowId w, int timerId) override;
  void captureMouse(WindowId w, bool on) override;
  void setHideCursorOver(WindowId w, bool on) override;
  bool keyDown(int vk) override;
  std::string clipboardText() override;
  bool setClipboardText(const std::string& text) override;
  int messageBox(const std::string& title, const std::string& text, MessageBoxKind kind) override;
  std::vector<Monitor> displays() override;
  void setKeepAwake(bool on) override;
  int dpiForWindow(WindowId w) override { return 96; }

  WindowId mouseCapture();
  // Whether the pointer is set to hide over w (false for a window that is gone).
  bool hidesCursorOver(WindowId w);
  bool keepAwake();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace lw
