#include "effects/catalog/fx_catalog_assembly.h"

namespace lw {

void assembleCatalog(FxCatalog& cat, PhysKinds& kinds, std::span<const CatalogFamilyStep> families) {
  for (physKind& k : physInitialKinds()) kinds.append(std::move(k));
  for (const fxInfo& r : fxBuiltinRows()) cat.append(r);
  for (fxInfo& r : buildPhysCatalog(kinds)) cat.append(std::move(r));
  for (const CatalogFamilyStep& step : families) {
    if (step.run) step.run(cat, kinds);
  }
  kinds.freeze();
  cat.freeze();
}

}  // namespace lw
