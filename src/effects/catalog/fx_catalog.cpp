#include "effects/catalog/fx_catalog.h"

#include <stdexcept>
#include <unordered_set>

namespace lw {

void FxCatalog::append(fxInfo row) {
  if (frozen_) throw std::logic_error("effect catalogue appended to after start-up: " + row.id);
  rows_.push_back(std::move(row));
}

const fxInfo* FxCatalog::find(std::string_view id) const {
  if (id.empty()) return nullptr;
  for (const fxInfo& r : rows_) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

namespace {
FxCatalog& theCatalog() {
  static FxCatalog* c = new FxCatalog;  // never destroyed: detached tasks may read it at exit
  return *c;
}
}  // namespace

const std::vector<fxInfo>& fxCatalog() { return theCatalog().rows(); }
const FxCatalog& fxCatalogRows() { return theCatalog(); }
FxCatalog& fxCatalogForStartup() { return theCatalog(); }
bool fxKnown(std::string_view id) { return theCatalog().known(id); }

void fxCatalogExtras(FxCatalog& cat, std::span<const fxEngineDef> chimera, std::span<const fxEngineDef> carbon,
                     std::span<const fxEngineDef> rodurev) {
  std::unordered_set<std::string> seen;
  for (const fxInfo& r : cat.rows()) seen.insert(r.id);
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
      cat.append(std::string(d.ID), std::string(d.Name) + g.suffix, g.tags);
    }
  }
}

}  // namespace lw
