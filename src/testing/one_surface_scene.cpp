#include "testing/one_surface_scene.h"

#include <map>

#include "base/fnv1a.h"

namespace lw::testing {

OneSurfaceScene oneSurfaceScene(const OneSurface& s, const Assign& a, std::int64_t w, std::int64_t h) {
  OneSurfaceScene o;
  o.project = std::make_shared<Project>();
  o.project->map.mode = "identity";
  o.project->map.projRes = {w, h};
  o.project->output.brightness = o.project->output.gamma = 1;
  Surface surface;
  surface.id = surface.name = s.id;
  surface.cls = s.cls;
  surface.poly = s.poly;
  surface.feather = s.feather;
  surface.brightness = s.brightness;
  surface.opacity = s.opacity;
  o.project->surfaces = std::vector<Surface>{surface};
  o.scene.id = "s";
  o.scene.duration = 60;
  o.scene.assign = std::map<std::string, Assign>{{s.id, a}};
  return o;
}

std::uint64_t fnvHash(const std::vector<std::uint8_t>& bytes) {
  Fnv1a64 h{kFnvStart};
  for (std::uint8_t c : bytes) h.byte(c);
  return h.sum;
}

std::uint64_t fnvCombine(std::uint64_t h, std::uint64_t frame) { return (h ^ frame) * 1099511628211ull; }

}  // namespace lw::testing
