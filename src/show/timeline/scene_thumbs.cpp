#include "show/timeline/scene_thumbs.h"

#include <mutex>

#include "project/project_json.h"

namespace lw {

std::shared_ptr<const Frame> SceneThumbs::thumbFor(Player& pl, std::size_t index) {
  Scene sc;
  std::shared_ptr<Project> fresh;  // a copy of the project when the renderer's copy is out of date
  std::filesystem::path content;
  {
    std::lock_guard lk(pl.mu);
    if (!pl.P || index >= pl.P->sceneCount()) return nullptr;
    sc = (*pl.P->scenes)[index];
    if (!renderer || madeFor != pl.P.get() || madeAtRev != pl.projectRev) {
      fresh = std::make_shared<Project>(*pl.P);
      madeFor = pl.P.get();
      madeAtRev = pl.projectRev;
      content = pl.R ? pl.R->ContentDir() : std::filesystem::path();
    }
  }
  if (fresh) {
    renderer = newRenderer(fresh, content);
    cache.clear();
  }
  auto key = encodeScenes(std::vector<Scene>{sc}, -1);
  const std::string text = key ? *key : sc.id;
  if (const auto it = cache.find(text); it != cache.end()) return it->second;
  auto f = std::make_shared<Frame>(newFrame(128, 72));
  renderer->RenderScene(sc, *f, std::chrono::system_clock::now(), sc.duration < 2 ? sc.duration / 2 : 1, 1);
  if (!sc.look.empty() && lookApply) lookApply(*f, sc.look);
  if (cache.size() >= 80) cache.clear();
  cache[text] = f;
  return f;
}

}  // namespace lw
