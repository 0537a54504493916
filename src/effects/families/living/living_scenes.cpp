#include "effects/families/living/living_scenes.h"

#include <utility>

namespace lw {

std::size_t livingPutScene(Project& p, Scene sc) {
  if (!(sc.duration > 0)) sc.duration = 120;
  if (!p.scenes) p.scenes.emplace();
  std::vector<Scene>& list = *p.scenes;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == sc.id) {
      list[i] = std::move(sc);
      return i;
    }
  }
  list.push_back(std::move(sc));
  return list.size() - 1;
}

}  // namespace lw
