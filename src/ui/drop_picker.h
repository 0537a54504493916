// The open list of a drop-down taking presses: an item or the scroll thumb is pressed, a press that moves
// more than 4 pixels scrolls the list instead of choosing, the scroll bar above or below the thumb pages,
// and anything else closes the list. Every function here runs with uiState::mu held by the caller.
#pragma once

#include <functional>

#include "ui/ui_state.h"

namespace lw {

// Geometry of the open list under drop-down d (rows and first row as the last paint clamped them).
struct DropListGeom {
  int n = 0, rows = 0, first = 0;
  int top = 0, height = 0;             // the rows' top edge and their height (rows x sc(30))
  bool bar = false;                    // a scroll bar runs along the right edge
  int barL = 0, barR = 0;              // both included
  int thumbY = 0, thumbH = 0;
};
DropListGeom dropListGeom(const uiStateData& s, const widget& d);

// A press while the list is open. capture takes the mouse for a press on an item or the thumb.
void dropListPress(uiStateData& s, int x, int y, const std::function<void(bool)>& capture);
// The pointer moved to y while a list press is held; true when the list moved (repaint).
bool dropListDrag(uiStateData& s, int y);
// The release of a list press; false when no list press was held. item >= 0: choose it in list id.
bool dropListRelease(uiStateData& s, long long& id, int& item);

}  // namespace lw
