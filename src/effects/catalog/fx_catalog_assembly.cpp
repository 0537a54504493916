#include "effects/catalog/fx_catalog_assembly.h"

namespace lw {

void assembleCatalog(std::vector<fxInfo>& cat, physRegistry& reg, std::span<const physKind> playRows,
                     std::span<const CatalogFamilyStep> families) {
  const std::vector<fxInfo> builtin = fxBuiltinRows();
  physStartupKinds(reg, playRows, builtin, cat);
  for (const CatalogFamilyStep& step : families) {
    if (step.run) step.run(cat, reg);
  }
}

}  // namespace lw
