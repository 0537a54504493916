#include "show/show_automation.h"

#include "show/automation/running_order.h"
#include "show/timeline/transitions.h"

namespace lw {

void safeModeScene(Scene& sc) {
  if (!sc.assign) return;
  for (auto& [id, a] : *sc.assign) {
    if (a.speed > 1.2) a.speed = 1.2;
    if (a.inten > 1) a.inten = 1;
  }
}

const ShowSlot* showAutomationSlot() {
  static const ShowSlot slot{loopTick, loopTickShuffled, shuffleOrder, safeModeScene, compositeTrans, envelope};
  return &slot;
}

}  // namespace lw
