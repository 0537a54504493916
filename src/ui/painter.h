// Paints the control window's client area from the current widget list: every widget in list order, the
// page body clipped to its area, then the page-body scroll bar and the open drop-down list on top.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "ui/ui_state.h"

namespace lw {

// Paints a W x H client into pixels (BGRA, stride 4 x W) from s.
void paint(uiState& s, std::uint8_t* pixels, int W, int H);
void paint(uiState& s, Canvas& c, int W, int H);

// For every widget, the index into the standard font list its button caption starts at (0 for
// non-buttons): the smallest font any button of the same row needs, so a row shares one size.
std::vector<int> buttonRowFonts(Canvas& c, const std::vector<widget>& widgets);

}  // namespace lw
