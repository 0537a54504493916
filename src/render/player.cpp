#include "render/player.h"

#include "project/project_store.h"

namespace lw {

namespace {

std::mutex& probeMu() {
  static std::mutex m;
  return m;
}
std::function<bool()>& probe() {
  static std::function<bool()> f;
  return f;
}

// A renderer for the player's project whose background rebuilds take the player's mutex.
std::shared_ptr<Renderer> rendererFor(Player& pl, std::shared_ptr<Project> p, const std::filesystem::path& dir) {
  auto r = newRenderer(std::move(p), dir);
  if (auto self = pl.weak_from_this().lock()) r->projMu = std::shared_ptr<std::mutex>(self, &pl.mu);
  return r;
}

}  // namespace

void setCalibrationRunningProbe(std::function<bool()> f) {
  std::lock_guard lk(probeMu());
  probe() = std::move(f);
}

std::shared_ptr<Player> newPlayer(std::shared_ptr<Project> p, const std::filesystem::path& contentDir) {
  auto pl = std::make_shared<Player>();
  std::function<bool()> running;
  {
    std::lock_guard lk(probeMu());
    running = probe();
  }
  if (running && running()) {
    pl->paused = true;
    pl->calibrationPaused = true;
  }
  pl->R = rendererFor(*pl, p, contentDir);
  pl->P = std::move(p);
  return pl;
}

void Player::SetProject(std::shared_ptr<Project> p, const std::filesystem::path& contentDir) {
  std::lock_guard lk(mu);
  R = rendererFor(*this, p, contentDir);
  P = std::move(p);
  idx = 0;
  ++playGen;
}

void Player::SetPaused(bool on) {
  std::lock_guard lk(mu);
  if (paused != on) {
    paused = on;
    ++controlGen;
    ++playGen;
  }
}

PlayerState Player::State() {
  std::lock_guard lk(mu);
  return PlayerState{idx, paused, blackout, pinned};
}

void Player::Select(std::int64_t index) {
  std::lock_guard lk(mu);
  const auto n = static_cast<std::int64_t>(P ? P->sceneCount() : 0);
  if (n == 0) {
    idx = 0;
  } else {
    idx = static_cast<std::size_t>(((index % n) + n) % n);
  }
  ++playGen;
}

void deactivateMappingInMemory(Player& pl) {
  if (!pl.P) return;
  deactivateProjectMapping(*pl.P);
  if (pl.R) pl.R->invalidate();
}

}  // namespace lw
