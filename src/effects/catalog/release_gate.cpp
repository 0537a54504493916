#include "effects/catalog/release_gate.h"

namespace lw {

std::span<const std::string_view> antiLegacyEngineIds() {
  static constexpr std::string_view ids[] = {"phys:antirust", "phys:antiwgsl", "phys:anticuda", "phys:antiglsl",
                                             "phys:antijulia"};
  return ids;
}

bool releaseHiddenPhysID(std::string_view id) {
  for (std::string_view legacy : antiLegacyEngineIds()) {
    if (id == legacy) return true;
  }
  if (id == "m-rain" || id == "m-circuit" || id == "m-bats") return true;
  return id.starts_with("phys:vx-human-");
}

}  // namespace lw
