// The control window's shell: every message runs inside the window-callback guard and stamps the UI
// watchdog. A paint lays the current page out and paints it with the status line and the hover hint; the
// 400 ms tick feeds the log pane and the status line; the mouse is routed over the widget list. The UI
// queue runs closures from other threads on the GUI thread inside the UI-task guard.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/error.h"
#include "platform/window_system.h"

namespace lw {

struct ControlWindowOptions {
  std::string title;
  bool windowed = false;                 // else shown maximised
  std::function<bool()> monitorShown;    // false hides the monitor's status text
  std::function<bool()> closeGate;       // a close request passes when true (empty: always)
  std::function<void()> onDestroyed;     // the features stop here; then the message loop ends
  std::function<void()> onTick;          // the application's steps of the 400 ms tick (GUI thread)
};

// Builds and shows the control window with its preview, sized for the primary display's work area.
Result<WindowId> buildControl(const ControlWindowOptions& opt);
// Where the control window opens for a work area of workW x workH (0: unknown): sc(1240) x sc(840) made to
// fit, at 60, 40, centred along an axis that leaves less than that margin.
Rect ctlWindowPlacement(int workW, int workH);
WindowId controlWindow();

// Whether the control window is shown maximised.
bool controlMaximized();

// Asks the control window to close, exactly as its close button does (any thread).
void requestCloseControl();

// Rebuilds the current page's widgets for the control window's client size (GUI thread).
void relayout();

// The UI queue: fn runs on the GUI thread; a panic logs "PANIC in ui task: %v" and the rest of the drain
// runs. From another thread it waits while 64 functions are queued; on the GUI thread it never blocks.
void ui(std::function<void()> fn);
// Runs fn through the UI queue and waits at most 10 s. True when it ran; after the time-out it never runs.
// A panic in fn reaches the caller at once (rethrown here).
bool uiWait(std::function<void()> fn, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs every queued function (the GUI thread's wake does this).
void drainUiQueue();

// Lays out and paints the control window's picture for a width x height client into pixels (BGRA).
void paintControl(std::uint8_t* pixels, int width, int height);

}  // namespace lw
