// Start-up assembly of the effect catalogue and the simulated-effect registry: the registry's built-in
// and play kinds, the catalogue's built-in rows followed by one row per kind, then every family's
// registration step in the fixed order of the caller's list.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "effects/core/fx_catalog.h"
#include "effects/physics/phys_kinds.h"

namespace lw {

struct CatalogFamilyStep {
  std::string_view family;
  // Appends the family's rows (and kinds). Empty: the family is not part of this build.
  std::function<void(std::vector<fxInfo>&, physRegistry&)> run;
};

void assembleCatalog(std::vector<fxInfo>& cat, physRegistry& reg, std::span<const physKind> playRows,
                     std::span<const CatalogFamilyStep> families);

}  // namespace lw
