// Page switching and the navigation column's group headers and scroll position. GUI thread.
#pragma once

#include "ui/ui_state.h"

namespace lw {

// For a group header id (-104..-100) flips that group's open flag and returns true; false for any other id.
bool workflowToggle(uiStateData& s, long long id);
// Moves navFirst so that the page's entry is among the drawn ones; nothing when the page is not listed.
void workflowRevealPage(uiStateData& s, int page);
// Switches the shown page: stops what belonged to the page left, opens the new page's group, reveals it and
// logs "Page opened: %s". Neither lays out nor repaints.
void navGo(uiStateData& s, int page);

}  // namespace lw
