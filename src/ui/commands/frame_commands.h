// The commands of the control window's frame: full-screen preview, the banner pager, the log pane's
// toggle, scene stepping, and the frame's buttons whose features other parts of the program provide.
#pragma once

namespace lw {

void registerFrameCommands();

}  // namespace lw
