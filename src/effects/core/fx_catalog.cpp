#include "effects/core/fx_catalog.h"

namespace lw {

std::vector<fxInfo>& fxCatalog() {
  static std::vector<fxInfo> rows;
  return rows;
}

std::vector<fxInfo> fxBuiltinRows() { return {}; }

bool fxKnown(const std::vector<fxInfo>& catalog, std::string_view id) {
  if (id.empty()) return false;
  for (const fxInfo& r : catalog) {
    if (r.id == id) return true;
  }
  return false;
}

}  // namespace lw
