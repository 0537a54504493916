#include "ui/log_pane.h"

#include <algorithm>

#include "ui/theme.h"

namespace lw {

Rgb logLineColour(std::string_view line) {
  const Theme& th = theme();
  if (line.size() > 13 && (contains(line, "ERROR") || contains(line, "PANIC") || contains(line, "FAILED")))
    return colBad;
  if (contains(line, "WARN")) return colWarn;
  if (contains(line, " OK") || contains(line, "Saved")) return colGood;
  return th.colDim;
}

LogView logPaneView(int wrappedCount, int logScroll, int t, int b) {
  const int L = sc(17);
  const int n = std::max(1, (b - t - sc(8) - sc(10)) / L);
  return {std::max(0, wrappedCount - n - logScroll), n};
}

void drawLogPane(Canvas& c, uiState& s, int l, int t, int r, int b) {
  fillRR(c, l, t, r, b, sc(8), kLogPaneFill, theme().colBorder);
  const int L = sc(17);
  const int w = r - l - sc(16);
  const UiFont small = uiFonts().fontSmall;
  if (s.logCharW == 0)
    s.logCharW = std::max(4, textW(c, "Calibration dot 12: recovered on retry 0123456789", small) / 48);
  if (s.logDirty || w != s.logWrapW || (s.logWrapSrc.empty() && !s.logLines.empty())) {
    auto [pieces, src] = wrapLogLines(s.logLines, logCharsPerLine(w, s.logCharW));
    s.logWrapped = std::move(pieces);
    s.logWrapSrc = std::move(src);
    s.logWrapW = w;
    s.logDirty = false;
  }
  const int count = static_cast<int>(s.logWrapped.size());
  const LogView v = logPaneView(count, s.logScroll, t, b);
  for (int k = 0; k < v.rows && v.first + k < count; ++k) {
    const std::size_t i = static_cast<std::size_t>(v.first + k);
    const int src = s.logWrapSrc[i];
    const Rgb col = src >= 0 && src < static_cast<int>(s.logLines.size())
                        ? logLineColour(s.logLines[static_cast<std::size_t>(src)])
                        : theme().colDim;
    text(c, s.logWrapped[i], l + sc(8), t + sc(4) + k * L, r - sc(8), t + sc(4) + (k + 1) * L, small, col,
         dt::SingleLine);
  }
}

}  // namespace lw
