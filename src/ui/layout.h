// The layout pass: the current state of the program as the complete, flat widget list of the control
// window: the full-screen preview, or the navigation column, the top bar and banners, the preview, scenes
// and log column, the page area with the current page's body, and the page body's scrolling.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "ui/ui_state.h"
#include "ui/widget.h"

namespace lw {

// Geometry of one pass.
struct LayoutGeom {
  int w = 0, h = 0;
  int gap = 0, navW = 0, mainLeft = 0, mainRight = 0, bottom = 0, logH = 0, columnBottom = 0, columnWidth = 0;
  int pageTop = 0;
};
LayoutGeom layoutGeom(int w, int h, bool logOpen);

// Whether the log pane shows for a client of that width: the user's choice once made, else sc(900) wide.
bool logOpenNow(const uiStateData& s, int clientW);

// The eight top bar slots between left and right, as (left, right) pairs.
std::array<std::pair<int, int>, 8> unifiedTopBar319(int left, int right, int gap);
// Lays the banners from index first on out again as a stack from top; returns the y below the last one.
int reflowTopBanners324(std::vector<widget>& ws, std::size_t first, int left, int right, int top);

// The layout pass for a w x h client. Writes the pass's fields of s (navigation, scroll, preview place).
std::vector<widget> layoutUI(uiStateData& s, int w, int h);

}  // namespace lw
