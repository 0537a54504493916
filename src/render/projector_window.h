// The projector window (the show window): one borderless window covering the display chosen for the
// projector, painted from the presentation buffer. Opening, placing, replacing and closing it, the
// start-up reopening, a display picked in the control window, and the window procedure shared with the
// control window's preview. All on the GUI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/window_system.h"

namespace lw {

class Canvas;
class ShowOutput;
struct Monitor;

// Opens or replaces the projector window on the resolved display; empty on success, else a refusal text.
std::string openProjector(ShowOutput& out);
// Checks that the window sits on display m (index idx of out.mons) and forces it there.
void verifyProjPlacement(ShowOutput& out, const Monitor& m, int idx);
// Stops what is bound to the projector output and destroys the window.
void closeProjector(ShowOutput& out);
// The start-up opening: reopens the show window unless turned off or the last run ended with it open.
void autoOpenProjector(ShowOutput& out);
// The user picked display index in the control window; true when it took effect.
bool selectProjectorDisplay(ShowOutput& out, int index);

// The window procedure of the projector and the preview windows.
void viewProc(ShowOutput& out, WindowId w, const WindowEvent& ev);
// Draws over the preview's picture in window pixels (W x H), under the presentation lock.
using PreviewOverlay = std::function<void(Canvas& c, int W, int H)>;
// Paints one of the two windows from the presentation buffer; skips (and asks again) when the
// presentation lock is held. An overlay is drawn over the picture (black without a frame).
void paintView(ShowOutput& out, WindowId w, const PreviewOverlay& overlay = {});

// The start-up opening over the process-wide show output.
void autoOpenProjector();

}  // namespace lw
