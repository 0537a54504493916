// The timeline strip's 128 x 72 scene thumbnails. A miss copies the scene (and, when the project changed,
// the project) under the player's mutex and encodes and renders outside it, with a renderer of its own,
// so the render task never waits for a thumbnail. Cached by the scene's JSON text, at most 80. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "render/player.h"

namespace lw {

class SceneThumbs {
 public:
  // The thumbnail of scene index of the player's project; null when there is no such scene.
  std::shared_ptr<const Frame> thumbFor(Player& pl, std::size_t index);
  // Applies a scene's colour look to its thumbnail (the looks' own service); empty: no look.
  std::function<void(Frame&, const std::string& look)> lookApply;

 private:
  std::map<std::string, std::shared_ptr<const Frame>> cache;
  std::shared_ptr<Renderer> renderer;
  const Project* madeFor = nullptr;  // the player's project the renderer's copy was taken from
  std::uint64_t madeAtRev = 0;
};

}  // namespace lw
