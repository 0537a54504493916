// Moving a live projector window to the display now selected: when the control window's selection (or
// the saved choice behind it) resolves to another display than the one the window covers, or that
// display changed its place or size, the window is opened again there. The effect-page bar, automatic
// reviews and the control window's display switch use it. GUI thread only.
#pragma once

#include <string>

#include "platform/monitor.h"
#include "platform/window_system.h"

namespace lw {

class ShowOutput;
struct fxStdBarOutput;
struct AutoReviewHooks;

struct ProjRebind {
  bool reopen = false;
  std::string refusal;  // empty unless refused
  bool operator==(const ProjRebind&) const = default;
};

// Whether the projector window, covering the display of id projID and rectangle projRect, must be opened
// again for the selected display sel (selected: whether a display is selected at all).
ProjRebind projRebindDecision(const Monitor& sel, bool selected, const std::string& projID, const Rect& projRect);

// Lists the displays afresh (kept in out.mons), resolves the selection and reopens the window when the
// decision says so; a refusal or error text, empty when nothing was wrong.
std::string rebindProjectorIfSelectionChanged(ShowOutput& out);
// The same over the process-wide show output.
std::string rebindProjectorIfSelectionChanged();

// Fills the projector slots (open state, open, rebind) of the effect-page bar and of automatic reviews
// with the process-wide show output.
void fillProjectorSlots(fxStdBarOutput& out);
void fillProjectorSlots(AutoReviewHooks& hooks);

}  // namespace lw
