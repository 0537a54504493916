#include "effects/browser/fx_std_bar.h"

#include <array>

namespace lw {

std::string fxStdBar::label(std::int64_t id, const fxStdBarView& view) const {
  if (view.caption) {
    std::string own = view.caption(id);
    if (!own.empty()) return own;
  }
  if (id == 0) return "";
  if (id == TestID) return "Test on selected projector";
  if (id == PreviewID) return "Preview / end temporary preview (not saved)";
  if (id == PrevID) return "< Previous effect on projector";
  if (id == NextID) return "Next effect on projector >";
  if (id == StopID) return StopPausesScene ? "Stop preview / pause selected scene" : "Stop preview";
  if (id == AddID) return "Add as a scene and select it";
  return "";
}

int fxStdBarLayout(const fxStdBarAddButton& add, const fxStdBar& bar, const fxStdBarView& view, int left,
                   int width, int top, int buttonH, int gap, int inset) {
  const std::array<std::int64_t, 6> ids = {bar.TestID, bar.PreviewID, bar.PrevID, bar.NextID, bar.StopID, bar.AddID};
  for (std::int64_t id : ids) {
    if (id == 0) continue;
    bool enabled = view.enabled ? view.enabled(id) : true;
    if (add) add(id, bar.label(id, view), left + inset, top, left + width - inset, top + buttonH, enabled);
    top += buttonH + gap;
  }
  return top;
}

std::pair<bool, std::string> projRebindDecision(const Monitor& selected, bool haveSelected,
                                                const std::string& projMonID, int projX, int projY, int projW,
                                                int projH) {
  if (!haveSelected) return {false, "no display is selected"};
  bool moved = selected.ID != projMonID || selected.X != projX || selected.Y != projY || selected.W != projW ||
               selected.H != projH;
  return {moved, ""};
}

}  // namespace lw
