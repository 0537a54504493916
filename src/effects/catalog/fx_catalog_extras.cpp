#include "effects/catalog/fx_catalog_extras.h"

#include <string>
#include <unordered_set>

namespace lw {

void fxCatalogExtras(std::vector<fxInfo>& cat, std::span<const fxEngineDef> chimera,
                     std::span<const fxEngineDef> carbon, std::span<const fxEngineDef> rodurev) {
  std::unordered_set<std::string> seen;
  for (const fxInfo& r : cat) seen.insert(r.id);
  struct Group {
    std::span<const fxEngineDef> defs;
    const char* suffix;
    const char* tags;
  };
  const Group groups[] = {
      {chimera, " (Dedorud)", "chimera glsl shader room depth 3d ai multi-pass"},
      {carbon, " (Zodiru)", "carbon morph room depth 3d trompe architectural"},
      {rodurev, " (Rodurev)", "rodurev shader preset procedural room 3d"},
  };
  for (const Group& g : groups) {
    for (const fxEngineDef& d : g.defs) {
      if (!seen.insert(std::string(d.ID)).second) continue;
      cat.push_back({std::string(d.ID), std::string(d.Name) + g.suffix, g.tags});
    }
  }
}

}  // namespace lw
