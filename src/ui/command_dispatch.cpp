#include "ui/command_dispatch.h"

#include <array>
#include <map>

#include "base/log.h"
#include "render/player.h"
#include "ui/ui_services.h"

namespace lw {

namespace {

struct Named {
  std::string feature;
  std::function<void()> fn;
};

struct Commands {
  std::array<PageCommandFn, 71> chain;  // index 1..70
  std::map<long long, Named> single;
};

Commands& cmds() {
  static Commands c;
  return c;
}

bool runChain(int from, int to, long long id) {
  for (int i = from; i <= to; ++i) {
    const PageCommandFn& f = cmds().chain[static_cast<std::size_t>(i)];
    if (f && f(id)) return true;
  }
  return false;
}

void renderLock() {
  std::shared_ptr<Player> pl = uiServices().show.player ? uiServices().show.player() : nullptr;
  if (!pl) {
    logNotAvailable("Render 100% lock");
    return;
  }
  bool on = false;
  {
    std::lock_guard lock(pl->mu);
    pl->Fixed = !pl->Fixed;
    on = pl->Fixed;
    if (on) pl->stepIdx = 0;
    pl->slow = 0;
    pl->fast = 0;
  }
  logf("Render 100%% lock: %v (this session). Automatic size adjustment is disabled while locked.", on);
}

}  // namespace

void registerPageCommand(int position, PageCommandFn fn) {
  if (position >= 1 && position <= 70) cmds().chain[static_cast<std::size_t>(position)] = std::move(fn);
}

void registerCommand(long long id, std::string feature, std::function<void()> fn) {
  cmds().single[id] = Named{std::move(feature), std::move(fn)};
}

bool repairRefuses() {
  const auto& busy = uiServices().system.updateFixBusy;
  if (!busy || !busy()) return false;
  logf("%s", kRepairWaitMsg);
  return true;
}

void onCommand(long long id) {
  if (repairRefuses()) return;
  if (runChain(1, 4, id)) return;
  const UiServices::Calibration& cal = uiServices().calibration;
  switch (id) {
    case 27650: return runSlot(cal.pauseResumeCurrent, "Pause and resume");
    case 2611: return runSlot(cal.recoverArchivedSetup, "Recover previous setup");
    case 2610: return runSlot(cal.stopAllCalibrations, "Stop all calibrations");
    default: break;
  }
  if (runChain(5, 23, id)) return;
  if (id == 1404) return renderLock();
  if (runChain(24, 70, id)) return;
  if (id >= 820 && id <= 827) {
    if (cal.rejectDepthProposal) {
      cal.rejectDepthProposal(static_cast<int>(id - 820));
    } else {
      logNotAvailable("Depth split proposals");
    }
    return;
  }
  auto it = cmds().single.find(id);
  if (it != cmds().single.end()) runSlot(it->second.fn, it->second.feature);
}

void resetCommandsForTesting() { cmds() = Commands{}; }

}  // namespace lw
