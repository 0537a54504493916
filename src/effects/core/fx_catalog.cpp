#include "effects/core/fx_catalog.h"

namespace lw {

std::vector<fxInfo>& fxCatalog() {
  static std::vector<fxInfo> rows;
  return rows;
}

const fxInfo* fxFind(const std::vector<fxInfo>& catalog, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const fxInfo& r : catalog) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

bool fxKnown(const std::vector<fxInfo>& catalog, std::string_view id) { return fxFind(catalog, id) != nullptr; }

}  // namespace lw
