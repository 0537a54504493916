// Windows, the GUI event loop, timers, cross-thread wake-ups, mouse capture, keys, clipboard, message
// boxes and displays. One process-wide WindowSystem: the SDL2 backend, or the in-memory headless one when
// LW_PLATFORM=headless (tests). Everything but post(), quit(), clipboard and messageBox() belongs to the
// GUI thread, the thread that calls runLoop().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/monitor.h"

namespace lw {

using WindowId = std::uint64_t;  // 0: no window

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Read-only view of 32-bit pixels: B, G, R and an ignored fourth byte, rows top-down, stride 4 x width.
struct BgraView {
  const std::uint8_t* pixels = nullptr;
  std::size_t size = 0;  // bytes available at pixels
  int width = 0;
  int height = 0;
};

// True when both sizes are positive and the buffer holds width x height x 4 bytes.
bool blitOK(int frameW, int frameH, std::size_t bufLen, int clientW, int clientH);

// Virtual key codes (the numbering follows the common PC key codes).
namespace key {
inline constexpr int Backspace = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27,
                     Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
                     Right = 39, Down = 40, Insert = 45, Delete = 46, F1 = 112,
                     Slash = 191;
// Letters are 'A'..'Z', digits '0'..'9'.
}  // namespace key

namespace mods {
inline constexpr unsigned Shift = 1, Control = 2, Alt = 4;
}

struct WindowEvent {
  enum class Type {
    Paint,      // the window needs painting: call present()
    Close,      // the user asked to close the window
    Destroyed,  // the window is gone
    Resize,     // w, h: new client size
    MouseMove,  // x, y
    MouseDown,  // x, y, button (1 left, 2 middle, 3 right)
    MouseUp,
    Wheel,      // x, y, wheel (+1 per notch away from the user)
    KeyDown,    // key, mods
    KeyUp,
    Text,       // text (UTF-8)
    Timer,      // timerId
    FocusLost,
    MouseLeave,  // the pointer left the window
    DpiChanged,  // dpi: the window's new display DPI
  };
  Type type = Type::Paint;
  int x = 0, y = 0, w = 0, h = 0;
  int button = 0;
  int wheel = 0;
  int key = 0;
  unsigned mods = 0;
  int timerId = 0;
  int dpi = 0;
  bool repeat = false;  // KeyDown: the key was already down (auto-repeat)
  std::string text;
};

using WindowHandler = std::function<void(WindowId, const WindowEvent&)>;

struct WindowSpec {
  std::string title;
  int x = -1, y = -1;  // -1: centred
  int width = 800, height = 600;
  bool resizable = true;
  bool borderless = false;
};

enum class MessageBoxKind { Info, YesNo };
inline constexpr int kBoxFailed = 0, kBoxOK = 1, kBoxYes = 6, kBoxNo = 7;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual std::string backendName() const = 0;

  virtual Result<WindowId> createWindow(const WindowSpec& spec, WindowHandler handler) = 0;
  virtual void destroyWindow(WindowId w) = 0;  // sends Destroyed to the handler
  virtual bool isWindow(WindowId w) = 0;
  virtual void showWindow(WindowId w, bool maximized) = 0;
  virtual void hideWindow(WindowId w) = 0;
  // Whether the window is maximised (a backend without window states answers false).
  virtual bool isMaximized(WindowId w) {
    (void)w;
    return false;
  }
  virtual void setTitle(WindowId w, const std::string& title) = 0;
  // Borderless, covering the whole display (index into listMonitors()).
  virtual bool setFullscreenOn(WindowId w, int displayIndex) = 0;
  virtual void setWindowed(WindowId w, int x, int y, int width, int height) = 0;
  virtual void clientSize(WindowId w, int& width, int& height) = 0;
  // The window's outer rectangle in desktop coordinates; false when there is no such window.
  virtual bool windowRect(WindowId w, Rect& r) = 0;
  // The primary display's work area (without panels); may be empty when the system reports none.
  virtual Rect workArea() = 0;
  // Copies the frame over the whole client area (nearest-neighbour stretch when the sizes differ).
  // False, drawing nothing, for a missing frame, an empty client area or a short buffer.
  virtual bool present(WindowId w, const BgraView& frame) = 0;
  virtual void invalidate(WindowId w) = 0;  // a Paint event follows; callable from any thread

  // Child views (platform/child_views.h): a rectangle r of the parent's client area with its own id, shown
  // from the start, that gets its own Paint events and the pointer's moves, presses and leaves in its own
  // coordinates; its picture is composed over the parent's last picture. isWindow, showWindow,
  // hideWindow, isVisible, destroyWindow, clientSize, windowRect, present, invalidate and the timers take a
  // view's id too; a hidden view is not painted. Destroying the parent destroys its views.
  virtual Result<WindowId> createView(WindowId parent, Rect r, WindowHandler handler) = 0;
  // Moves and sizes a view (parent's client coordinates); a changed view repaints.
  virtual void moveView(WindowId v, Rect r) = 0;
  virtual bool isVisible(WindowId w) = 0;

  // Runs the loop on the calling thread until quit(); returns the quit code.
  virtual int runLoop() = 0;
  virtual void quit(int code = 0) = 0;                    // any thread
  virtual void post(std::function<void()> fn) = 0;      // any thread; runs on the GUI thread in order
  virtual void setTimer(WindowId w, int timerId, std::chrono::milliseconds every) = 0;
  virtual void killTimer(WindowId w, int timerId) = 0;

  virtual void captureMouse(WindowId w, bool on) = 0;
  // While on, the mouse pointer is hidden whenever it is over this window (and shown again when it leaves
  // or the window goes); off for a new window. A backend without a pointer ignores it.
  virtual void setHideCursorOver(WindowId w, bool on) {
    (void)w;
    (void)on;
  }
  virtual bool keyDown(int vk) = 0;  // current state of a key

  virtual std::string clipboardText() = 0;  // "" when none
  virtual bool setClipboardText(const std::string& text) = 0;

  // Blocks the calling thread (any thread) until answered; kBoxFailed when no box could be shown.
  virtual int messageBox(const std::string& title, const std::string& text, MessageBoxKind kind) = 0;

  virtual std::vector<Monitor> displays() = 0;
  virtual void setKeepAwake(bool on) = 0;
  // The DPI of the display a window is on (w = 0: of the primary display); 0 when the system does not
  // report one.
  virtual int dpiForWindow(WindowId w) = 0;
};

// Runs when the connection to the display is lost for good (the X server went away): the program cannot
// go on and ends right after the hook with exit code 1, without unwinding. Keep it short.
void setDisplayLostHook(std::function<void()> hook);
void runDisplayLostHook();

// The process-wide window system, made on first use: headless when LW_PLATFORM=headless, else SDL2.
WindowSystem& windowSystem();
// Replaces the process-wide window system (tests); returns the previous one.
std::unique_ptr<WindowSystem> setWindowSystem(std::unique_ptr<WindowSystem> ws);

std::unique_ptr<WindowSystem> makeHeadlessWindowSystem();
Result<std::unique_ptr<WindowSystem>> makeSdlWindowSystem();

// Size of the primary display's work area; the whole primary display when the work area is empty.
void screenWH(int& width, int& height);
// Position that centres a box of the given size over a window (never negative).
void centerOver(WindowId w, int boxW, int boxH, int& x, int& y);

// Nearest-neighbour copy of src over a dst of dstW x dstH (stride 4 x dstW); the fourth byte is copied.
void stretchBgra(const BgraView& src, std::uint8_t* dst, int dstW, int dstH);

}  // namespace lw
