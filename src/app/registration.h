// The one ordered registration list. Start-up calls runStartupRegistration once, on the main thread,
// before any window or task exists: first every process-wide table is made, then the catalogue and the
// simulated-effect registry are assembled with the families' registration steps in their fixed order;
// nothing changes them afterwards. A family joins by filling its slot in catalogFamilySteps().
#pragma once

#include <span>

#include "effects/catalog/fx_catalog_assembly.h"

namespace lw {

// The families' catalogue registration steps, in order (an empty step is a family not built yet).
std::span<const CatalogFamilyStep> catalogFamilySteps();

// Idempotent: a second call does nothing.
void runStartupRegistration();

}  // namespace lw
