#include "app/effect_scenes.h"

#include <mutex>
#include <set>

#include "base/format.h"
#include "render/player.h"

namespace lw {

std::map<std::string, Assign> effectTargetAssigns(const Project& p, const Assign& assign) {
  std::map<std::string, Assign> out;
  if (!p.surfaces) return out;
  for (const Surface& s : *p.surfaces) {
    if (s.occluder || !s.visible()) continue;
    out[s.id] = assign;
  }
  return out;
}

appEffectPreviewStart startAppEffectPreview(const std::shared_ptr<Player>& pl, const std::string& owner,
                                            const Assign& assign) {
  appEffectPreviewStart out;
  if (!pl || owner.empty()) {
    out.reason = "no project or owner";
    return out;
  }
  std::lock_guard lock(pl->mu);
  if (!pl->P || !pl->R) {
    out.reason = "no open project";
    return out;
  }
  std::map<std::string, Assign> targets = effectTargetAssigns(*pl->P, assign);
  if (targets.empty()) {
    out.reason = "no visible non-occluding surfaces";
    return out;
  }
  out.preview.scene = pl->R->SetScenePreviewLeased(owner, std::move(targets));
  out.preview.player = pl;
  out.preview.project = pl->P;
  return out;
}

namespace {

// Under pl's lock: the player still holds the preview's project and the renderer that granted the lease.
bool sameShow(const appEffectPreview& p, Player& pl) {
  std::shared_ptr<Project> project = p.project.lock();
  return project && pl.P == project && pl.R && pl.R->serial == p.scene.renderer;
}

}  // namespace

bool appEffectPreview::Active(const std::shared_ptr<Player>& current) const {
  std::shared_ptr<Player> pl = player.lock();
  if (!current || current != pl) return false;
  std::lock_guard lock(pl->mu);
  return sameShow(*this, *pl) && scene.Active(*pl->R);
}

bool appEffectPreview::Release() const {
  std::shared_ptr<Player> pl = player.lock();
  if (!pl) return false;
  std::lock_guard lock(pl->mu);
  return sameShow(*this, *pl) && scene.Release(*pl->R);
}

Result<Scene> appendUniqueEffectScene(Player* pl, const std::filesystem::path& projectPath, std::string_view family,
                                      std::string_view effectID, std::string_view name, const Assign& assign) {
  if (!pl) return fail("no active player");
  std::lock_guard lock(pl->mu);
  if (!pl->P) return fail("no open project");
  Project& p = *pl->P;
  std::map<std::string, Assign> targets = effectTargetAssigns(p, assign);
  if (targets.empty()) return fail("no visible non-occluding surfaces");
  if (projectPath.empty()) return fail("project has no save path");

  const std::string base = format("%s-%s", family, effectID);
  std::set<std::string> taken;
  if (p.scenes) {
    for (const Scene& s : *p.scenes) taken.insert(s.id);
  }
  std::string id = base, title(name);
  for (int n = 2; taken.count(id); ++n) {
    id = format("%s-%d", base, n);
    title = format("%s #%d", name, n);
  }

  Scene scene;
  scene.id = id;
  scene.name = title;
  scene.assign = std::move(targets);
  const bool hadList = p.scenes.has_value();
  if (!hadList) p.scenes.emplace();
  p.scenes->push_back(scene);
  if (Status st = p.save(projectPath); !st) {
    p.scenes->pop_back();
    if (!hadList) p.scenes.reset();
    return std::unexpected(st.error());
  }
  return scene;
}

}  // namespace lw
