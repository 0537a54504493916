// Start-up assembly of the effect catalogue and the simulated-effect registry: the registry's initial
// kinds, the built-in rows followed by one row per kind, then every family's registration step in the
// fixed order the caller's list gives; finally both are frozen.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "effects/catalog/fx_catalog.h"
#include "effects/catalog/phys_kinds.h"

namespace lw {

struct CatalogFamilyStep {
  std::string_view family;
  // Appends the family's rows (and kinds). Empty: the family is not part of this build.
  std::function<void(FxCatalog&, PhysKinds&)> run;
};

void assembleCatalog(FxCatalog& cat, PhysKinds& kinds, std::span<const CatalogFamilyStep> families);

}  // namespace lw
