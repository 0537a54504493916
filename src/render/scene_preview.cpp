#include "render/scene_preview.h"

#include <atomic>
#include <mutex>

#include "render/player.h"

namespace lw {

std::uint64_t nextRendererSerial() {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1) + 1;
}

scenePreviewLease Renderer::SetScenePreviewLeased(const std::string& owner, std::map<std::string, Assign> assigns) {
  std::lock_guard lk(spatialOutputMu);
  const std::uint64_t gen = scenePreviewGen.fetch_add(1) + 1;
  if (assigns.empty()) {
    scenePreview = ScenePreview{};
  } else {
    if (!physPreview.id.empty() || !physPreview.type.empty()) {
      physPreview = Assign{};
      physPreviewGen.fetch_add(1);
    }
    scenePreview = ScenePreview{owner, std::move(assigns)};
  }
  return scenePreviewLease{serial, owner, gen};
}

void Renderer::SetPhysPreview(const Assign& assign) {
  std::lock_guard lk(spatialOutputMu);
  physPreviewGen.fetch_add(1);
  if (!assign.id.empty()) {
    scenePreviewGen.fetch_add(1);
    scenePreview = ScenePreview{};
  }
  physPreview = assign;
}

namespace {
bool matches(const scenePreviewLease& l, Renderer& r) {
  return l.renderer != 0 && l.renderer == r.serial && !l.owner.empty() && l.generation != 0 &&
         r.scenePreviewGen.load() == l.generation && r.scenePreview.owner == l.owner && !r.scenePreview.assigns.empty();
}
}  // namespace

bool scenePreviewLease::Active(Renderer& r) const {
  std::lock_guard lk(r.spatialOutputMu);
  return matches(*this, r);
}

bool scenePreviewLease::Release(Renderer& r) const {
  std::lock_guard lk(r.spatialOutputMu);
  if (!matches(*this, r)) return false;
  r.scenePreviewGen.fetch_add(1);
  r.scenePreview = ScenePreview{};
  return true;
}

}  // namespace lw
