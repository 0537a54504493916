#include "app/trims_panel.h"

#include "base/clock.h"
#include "show/timeline/show_trims.h"
#include "ui/theme.h"

namespace lw {

void upgrades20ShowLayout(const std::function<void(const widget&)>& add, int left, int width, int& y, int rowH,
                          int gap) {
  const int head = sc(44), inset = sc(16), between = sc(8), tail = sc(10);
  widget panel;
  panel.kind = kindPanel;
  panel.text = "Show Controls & Upgrades (Dimmer, Crossfade, Tempo, EQ Curve)";
  panel.l = left;
  panel.r = left + width;
  panel.t = y;
  panel.b = y + head + 3 * between + tail + 3 * rowH;
  add(panel);
  const int colW = (width - 2 * inset - between) / 2;
  const int leftCol = left + inset, rightCol = leftCol + colW + between;
  auto button = [&](std::int64_t id, int x, int top, int w) {
    widget b;
    b.kind = id == kTrimLimiterID ? kindToggle : kindButton;
    b.id = id;
    b.text = trimButtonLabel(static_cast<int>(id));
    b.on = id == kTrimLimiterID && showTrims().GetSafePeakLimiter();
    b.enabled = true;
    b.l = x;
    b.r = x + w;
    b.t = top;
    b.b = top + rowH;
    add(b);
  };
  const int row1 = y + head, row2 = row1 + rowH + between, row3 = row2 + rowH + between;
  button(kTrimDimmerID, leftCol, row1, colW);
  button(kTrimLimiterID, rightCol, row1, colW);
  button(kTrimCrossfadeID, leftCol, row2, colW);
  button(kTrimTapID, rightCol, row2, colW);
  button(kTrimRoomEQID, leftCol, row3, left + width - inset - leftCol);
  y += static_cast<int>(panel.b - panel.t) + gap;
}

bool upgrades20Command(std::int64_t id) { return trimCommand(static_cast<int>(id), realClock().now()); }

}  // namespace lw
