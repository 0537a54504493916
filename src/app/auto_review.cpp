#include "app/auto_review.h"

#include "app/app.h"
#include "base/log.h"
#include "effects/physics/phys_stopped.h"
#include "render/player.h"

namespace lw {
namespace {

bool stopSpatialSound(App& app, const std::string& reason) {
  return !app.services.spatialAudioStop || app.services.spatialAudioStop(reason);
}

// What a review notes before the slow part, to see afterwards whether anything moved.
struct ShowMark {
  std::shared_ptr<Player> player;
  std::shared_ptr<Project> project;
  std::uint64_t renderer = 0;
  std::filesystem::path path;
  std::uint64_t controlGen = 0, playGen = 0, physGen = 0, sceneGen = 0;

  bool sameShow(const Player& pl) const {
    return pl.P == project && pl.R && pl.R->serial == renderer;
  }
  bool sameGenerations(const Player& pl) const {
    return pl.controlGen == controlGen && pl.playGen == playGen && pl.R->physPreviewGen.load() == physGen &&
           pl.R->scenePreviewGen.load() == sceneGen;
  }
};

}  // namespace

AutoReview::AutoReview() {
  reviewEnsureOutput = [this](App& app) -> std::string {
    if (hooks.projOpen && hooks.projOpen(app)) {
      return hooks.rebindProjectorIfSelectionChanged ? hooks.rebindProjectorIfSelectionChanged(app) : std::string();
    }
    return hooks.openProjector ? hooks.openProjector(app) : std::string("no projector output");
  };
}

bool AutoReview::reviewStart(App* app, const std::string& owner) {
  if (!app) return true;
  if (!stopSpatialSound(*app, "preview replaced")) return false;
  std::lock_guard lk(mu_);
  ++reviewEpoch_;
  if (reviewStopped_) reviewStopped_->erase(owner);
  return true;
}

void AutoReview::reviewStop(App* app, const std::string& owner) {
  if (!app) return;
  std::lock_guard lk(mu_);
  if (!reviewStopped_) reviewStopped_.emplace();
  ++reviewEpoch_;
  (*reviewStopped_)[owner] = true;
}

std::uint64_t AutoReview::reviewEpoch() const {
  std::lock_guard lk(mu_);
  return reviewEpoch_;
}

bool AutoReview::reviewAllowed(App* app, const std::string& owner) {
  if (!app) return false;
  std::shared_ptr<Player> pl = app->pl.load();
  if (!pl) return false;
  {
    std::lock_guard lk(mu_);
    if (reviewStopped_) {
      auto it = reviewStopped_->find(owner);
      if (it != reviewStopped_->end() && it->second) return false;
    }
  }
  if (physStopped.load()) return false;
  {
    std::lock_guard lk(pl->mu);
    if (!pl->P || !pl->R) return false;
    if (pl->paused || pl->blackout || pl->exportOwned || pl->calibrationPaused || pl->pumpkinAutoDark) return false;
    if (hooks.showOwnsProjector && hooks.showOwnsProjector(*pl)) return false;
  }
  return !(hooks.calibrationActive && hooks.calibrationActive());
}

bool AutoReview::reviewPhysical(App* app, const std::string& owner, const Assign& assign) {
  if (!app) return false;
  if (!stopSpatialSound(*app, "effect preview replaced") || !reviewAllowed(app, owner)) return false;

  ShowMark mark;
  mark.player = app->pl.load();
  if (!mark.player) return false;
  mark.path = app->current().Path;
  const std::uint64_t epoch = reviewEpoch();
  {
    std::lock_guard lk(mark.player->mu);
    const Player& pl = *mark.player;
    if (!pl.P || !pl.R) return false;
    mark.project = pl.P;
    mark.renderer = pl.R->serial;
    mark.controlGen = pl.controlGen;
    mark.playGen = pl.playGen;
    mark.physGen = pl.R->physPreviewGen.load();
    mark.sceneGen = pl.R->scenePreviewGen.load();
  }

  // Opening the output may create or move the projector window: never under the player's lock.
  std::string refusal = reviewEnsureOutput ? reviewEnsureOutput(*app) : std::string();
  if (!refusal.empty() || !(hooks.projOpen && hooks.projOpen(*app))) {
    logf("Automatic review: output unavailable (%s); previous preview retained. Nothing saved.", refusal);
    return false;
  }

  if (app->pl.load() != mark.player || app->current().Path != mark.path || reviewEpoch() != epoch) return false;
  {
    std::lock_guard lk(mark.player->mu);
    if (!mark.sameShow(*mark.player)) return false;
  }
  if (!reviewAllowed(app, owner)) return false;

  {
    std::lock_guard lk(mark.player->mu);
    Player& pl = *mark.player;
    if (!mark.sameShow(pl) || !mark.sameGenerations(pl)) return false;
    pl.R->SetPhysPreview(assign);
  }
  logf("Automatic review: %s settings on selected output. Stop preview remains stopped; nothing saved.", owner);
  return true;
}

}  // namespace lw
