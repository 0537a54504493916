// The log pane: the tail of the log, broken to the pane's width by character count, coloured by what
// each line reports and scrolled with the wheel (logScroll wrapped lines up from the end).
#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "ui/ui_state.h"

namespace lw {

inline constexpr Rgb kLogPaneFill{12, 13, 18};

// The colour of every piece of a log line.
Rgb logLineColour(std::string_view line);

// Which wrapped lines the pane shows: the first one and how many fit.
struct LogView {
  int first = 0;
  int rows = 0;
};
LogView logPaneView(int wrappedCount, int logScroll, int t, int b);

// Draws the pane in l, t .. r, b, rebuilding the wrapped-line cache when the lines or the width changed.
void drawLogPane(Canvas& c, uiState& s, int l, int t, int r, int b);

}  // namespace lw
