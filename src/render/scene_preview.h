// The renderer's scene preview: one owner's map of surface id to assignment, shown on the projector in place
// of the show's scene until it is replaced or cleared. A page that starts one gets a lease; the lease stays
// valid only while the renderer's scene-preview generation is the one it was handed.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "project/project.h"

namespace lw {

class Renderer;

struct ScenePreview {
  std::string owner;
  std::map<std::string, Assign> assigns;
};

struct scenePreviewLease {
  std::uint64_t renderer = 0;  // serial of the renderer that granted it (0: no lease)
  std::string owner;
  std::uint64_t generation = 0;

  // Whether r is the granting renderer and still shows this owner's non-empty preview at this generation.
  bool Active(Renderer& r) const;
  // Clears the preview (a new generation) when it is still this lease's; otherwise changes nothing.
  bool Release(Renderer& r) const;
};

// A fresh serial for each renderer, so a lease never mistakes a new renderer for the one that granted it.
std::uint64_t nextRendererSerial();

}  // namespace lw
