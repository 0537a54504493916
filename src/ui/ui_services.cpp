#include "ui/ui_services.h"

#include "base/log.h"
#include "base/settings.h"
#include "project/project.h"
#include "render/player.h"

namespace lw {

UiServices& uiServices() {
  static UiServices s;
  return s;
}

SettingsStore& uiSettings() {
  SettingsStore* s = uiServices().settings;
  return s ? *s : settingsStore();
}

ShowSnapshot currentShow() {
  const UiServices::Show& sh = uiServices().show;
  if (sh.snapshot) return sh.snapshot();
  std::shared_ptr<Player> pl = sh.player ? sh.player() : nullptr;
  return pl ? showSnapshotOf(*pl) : ShowSnapshot{};
}

void logNotAvailable(const std::string& feature) { logf("%s: not available in this build yet.", feature); }

void runSlot(const std::function<void()>& fn, const std::string& feature) {
  if (fn) {
    fn();
  } else {
    logNotAvailable(feature);
  }
}

void flipSlot(const std::function<bool()>& on, const std::function<void(bool)>& set, const std::string& feature) {
  if (set) {
    set(!(on && on()));
  } else {
    logNotAvailable(feature);
  }
}

ShowSnapshot showSnapshotOf(Player& pl) {
  ShowSnapshot s;
  const PlayerState st = pl.State();
  const SceneTimes tm = pl.SceneTiming();
  s.current = static_cast<int>(st.index);
  s.paused = st.paused;
  s.blackout = st.blackout;
  s.held = st.pinned;
  s.elapsed = tm.elapsed;
  s.duration = tm.duration;
  std::lock_guard lock(pl.mu);
  s.renderScale = pl.effectiveRenderScale();
  s.lastMs = pl.LastMs;
  const Project* p = pl.P.get();
  if (!p) return s;
  s.hasProject = true;
  if (p->scenes) {
    for (const Scene& sc : *p->scenes) {
      s.sceneLines.push_back(sc.name.empty() ? sc.id : sc.name);
      s.durations.push_back(sc.duration);
      s.skip.push_back(sc.skip);
    }
  }
  s.mapMode = p->map.mode;
  s.roughRms = p->map.roughRms;
  s.roughHold = p->map.roughHold;
  s.badCal = p->map.badCal;
  s.pairs = p->pairCount();
  s.surfaces = p->surfaces ? p->surfaces->size() : 0;
  s.uncalibratedShow = p->uncalibrated_show;
  return s;
}

}  // namespace lw
