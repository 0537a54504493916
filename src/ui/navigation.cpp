#include "ui/navigation.h"

#include <algorithm>

#include "base/log.h"
#include "platform/ui_watchdog.h"
#include "ui/page_registry.h"
#include "ui/ui_services.h"

namespace lw {

bool workflowToggle(uiStateData& s, long long id) {
  if (id < -104 || id > -100) return false;
  bool& open = s.wfOpen[static_cast<std::size_t>(-100 - id)];
  open = !open;
  return true;
}

void workflowRevealPage(uiStateData& s, int page) {
  const int n = s.navShown > 0 ? s.navShown : 1;
  const bool simple = uiServices().system.simpleMode && uiServices().system.simpleMode();
  const std::vector<int> entries = simple ? simpleNavOrder() : workflowNav(navOrder(), s.wfOpen);
  const auto it = std::find(entries.begin(), entries.end(), page);
  if (it == entries.end()) return;
  const int i = static_cast<int>(it - entries.begin());
  if (i < s.navFirst) s.navFirst = i;
  if (i >= s.navFirst + n) s.navFirst = i - n + 1;
}

void navGo(uiStateData& s, int page) {
  const int cur = s.page;
  if (cur != page && uiServices().pageLeft) uiServices().pageLeft(pageName(cur), pageName(page));
  const bool valid = page >= 0 && page < static_cast<int>(pageNames().size());
  if (valid) {
    s.wfInit = true;
    s.wfOpen[static_cast<std::size_t>(workflowGroup(pageName(page)))] = true;
    workflowRevealPage(s, page);
    uiNote("nav click -> " + pageName(page));
    logf("Page opened: %s", pageName(page));
  }
  s.page = page;
}

}  // namespace lw
