// The control window's preview: a child view of the control window where the layout pass puts the
// preview, painted from the presentation buffer by the show output's paint (the frozen frame while the
// show is paused), with the frame profiler's overlay on top. The render task repaints it at frame rate;
// such a repaint paints the view alone and never lays the control window out. GUI thread.
#pragma once

#include "platform/window_system.h"
#include "render/frame_profiler.h"
#include "ui/ui_state.h"

namespace lw {

class Canvas;
class ShowOutput;

// Makes the preview view inside the control window (at 0, 0, 10 x 10 until the first layout) and stores it
// as the show output's preview; the view goes with its window.
Result<WindowId> createPreview(WindowId ctl);
// Moves the preview to where the layout pass put it (nothing when it is there already).
void placePreview(const RectXYWH& r);
// Hides the preview while an open drop-down list reaches over it, and shows it again afterwards; true
// while the list overlaps it.
bool previewOcclusion(uiState& s);

// The frame profiler's overlay for a W x H preview: its lines and boxes; empty when there is no player,
// its profiler is off, or the player's mutex is held right now (a paint never waits for a render).
ProfileOverlay previewProfileOverlay(ShowOutput& out, int W, int H);
// Draws the overlay: the dark backdrop and each line fitted into its row.
void frameProfilePaint(Canvas& c, const ProfileOverlay& o);

}  // namespace lw
