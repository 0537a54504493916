#include "show/timeline/show_start.h"

#include <mutex>

#include "base/log.h"
#include "platform/system_info.h"

namespace lw {

void startShowAt(Player& pl, std::int64_t i) {
  esKeepAwake(true);
  bool uncalibrated = false;
  {
    std::lock_guard lk(pl.mu);
    uncalibrated = uncalibratedShow(pl.P.get());
  }
  if (uncalibrated) {
    logf("NOTE: this map has no calibration yet (0 calibration points) - the show will NOT line up with the room. "
         "Run Guided Setup calibration first.");
  }
  std::int64_t b = 0;
  {
    std::lock_guard lk(pl.mu);
    const std::vector<Scene> none;
    const std::vector<Scene>& scenes = pl.P && pl.P->scenes ? *pl.P->scenes : none;
    const auto n = static_cast<std::int64_t>(scenes.size());
    if (i >= 0 && i < n && !scenes[static_cast<std::size_t>(i)].skip) {
      b = i;
    } else {
      for (std::int64_t k = 0; k < n; ++k) {
        if (!scenes[static_cast<std::size_t>(k)].skip) {
          b = k;
          break;
        }
      }
    }
    pl.blackout = false;
    pl.pinned = false;
    pl.paused = false;
    pl.OnceDone = false;
    if (pl.P && !pl.P->playlist.auto_) {
      pl.P->playlist.auto_ = true;
      pl.projectEditedLocked();
    }
  }
  pl.Select(b);
  if (i >= 0 && b == i) {
    logf("Show resumed from the scene the show window last closed on (scene %d).", b + 1);
  } else {
    logf("Show started from scene %d.", b + 1);
  }
}

bool showRunning(Player* pl) {
  if (pl == nullptr) return false;
  bool autoOn = false;
  {
    std::lock_guard lk(pl->mu);
    if (!pl->P) return false;
    autoOn = pl->P->playlist.auto_;
  }
  return autoOn && !pl->State().paused;
}

bool startPreview(Player& pl, ShowPreview& pv) {
  {
    std::lock_guard lk(pl.mu);
    if (!pl.P || pl.P->sceneCount() == 0) {
      logf("Nothing to preview yet. Press Design my show first.");
      return false;
    }
    pl.PreviewSec = 5;
    pl.Once = true;
  }
  pv.on = true;
  startShow(pl);
  return true;
}

void previewEnd(Player& pl, ShowPreview& pv) {
  if (!pv.on) return;
  pv.on = false;
  {
    std::lock_guard lk(pl.mu);
    pl.PreviewSec = 0;
    pl.Once = false;
    pl.blackout = false;
    pl.OnceDone = false;
    pl.pinned = true;
    pl.pinnedByCue = false;
  }
  pl.Select(0);
  logf("Preview finished. The real show was not changed. Press \"Restart show from the top\" (Timeline page) to run it "
       "for real.");
}

void onceTick(Player& pl, ShowPreview& pv) {
  bool done = false;
  {
    std::lock_guard lk(pl.mu);
    done = pl.OnceDone;
    pl.OnceDone = false;
  }
  if (!done) return;
  if (pv.on) {
    previewEnd(pl, pv);
    return;
  }
  logf("Run-once show finished: lights are dark. Press \"Restart show\" on the Timeline page to play it again.");
}

}  // namespace lw
