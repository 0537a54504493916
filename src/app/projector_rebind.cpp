#include "app/projector_rebind.h"

#include "app/auto_review.h"
#include "app/fx_std_bar_command.h"
#include "base/settings.h"
#include "render/projector_window.h"
#include "render/show_display.h"
#include "render/show_output.h"

namespace lw {

ProjRebind projRebindDecision(const Monitor& sel, bool selected, const std::string& projID, const Rect& projRect) {
  if (!selected) return {false, "no display is selected"};
  const bool moved = sel.ID != projID || sel.X != projRect.x || sel.Y != projRect.y || sel.W != projRect.w ||
                     sel.H != projRect.h;
  return {moved, ""};
}

std::string rebindProjectorIfSelectionChanged(ShowOutput& out) {
  out.mons = listMonitors();
  const nativeSettings st = out.settingsStore().get();
  const int idx = resolveMonIdx(monViewsOf(out.mons), out.selectedDisplay, st.Monitor, st.MonitorID);
  const bool selected = idx >= 0 && static_cast<std::size_t>(idx) < out.mons.size();
  const Monitor sel = selected ? out.mons[static_cast<std::size_t>(idx)] : Monitor{};
  const ProjRebind d = projRebindDecision(sel, selected, out.projMonID, out.projMonRect);
  if (!d.refusal.empty()) return d.refusal;
  if (d.reopen) return openProjector(out);
  return "";
}

std::string rebindProjectorIfSelectionChanged() { return rebindProjectorIfSelectionChanged(showOutput()); }

void fillProjectorSlots(fxStdBarOutput& out) {
  out.projOpen = [] { return showOutput().projOpen.load(); };
  out.openProjector = [] { return openProjector(showOutput()); };
  out.rebindProjectorIfSelectionChanged = [] { return rebindProjectorIfSelectionChanged(); };
}

void fillProjectorSlots(AutoReviewHooks& hooks) {
  hooks.projOpen = [](App&) { return showOutput().projOpen.load(); };
  hooks.openProjector = [](App&) { return openProjector(showOutput()); };
  hooks.rebindProjectorIfSelectionChanged = [](App&) { return rebindProjectorIfSelectionChanged(); };
}

}  // namespace lw
