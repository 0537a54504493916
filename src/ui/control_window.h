// The control window's shell: for now a nearly empty window with the title, a short note and the
// system monitor's status line. Every message runs inside the window-callback guard and stamps the UI
// watchdog; the UI queue runs closures on the GUI thread inside the UI-task guard.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "platform/window_system.h"

namespace lw {

struct ControlWindowOptions {
  std::string title;
  bool windowed = false;                 // else shown maximised
  std::function<bool()> monitorShown;    // false hides the monitor's status text
  std::function<void()> onDestroyed;     // the features stop here; then the message loop ends
};

// Builds and shows the control window.
Result<WindowId> buildControl(const ControlWindowOptions& opt);
WindowId controlWindow();

// Asks the control window to close, exactly as its close button does (any thread).
void requestCloseControl();

// The UI queue: fn runs on the GUI thread; a panic logs "PANIC in ui task: %v". The window repaints after.
void ui(std::function<void()> fn);

// Paints the control window's picture for a client area of width x height into pixels (BGRA).
void paintControl(std::uint8_t* pixels, int width, int height, const std::string& title, const std::string& status);

}  // namespace lw
