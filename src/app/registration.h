// The one ordered start-up list. Start-up runs it once, on the main thread, before any window or task
// exists: first every process-wide value and table is made, each in its named step; then the catalogue and
// the simulated-effect registry are assembled with the families' registration steps in their fixed order,
// the released simulation models join, and the pixel routers' slots are filled; last, the running
// application's hooks are filled (registerAppHooks). Nothing changes the registries afterwards. A family
// joins by filling its slot in catalogFamilySteps(); a new process-wide table or slot joins as a step of
// startupSteps(). Nothing registers from a static initialiser.
#pragma once

#include <span>
#include <string_view>

#include "base/error.h"
#include "effects/catalog/fx_catalog_assembly.h"

namespace lw {

class App;

// One named step of the list. An error ends the run there.
struct StartupStep {
  std::string_view name;
  Status (*run)();
};

// The process-wide steps, in order.
std::span<const StartupStep> startupSteps();

// The families' catalogue registration steps, in order (an empty step is a family not built yet).
std::span<const CatalogFamilyStep> catalogFamilySteps();

// Runs startupSteps() once; every later call returns the first run's answer without running anything.
Status runStartupRegistration();

// The last part of the list: the slots the running application fills with its own services (the
// catalogue and hidden-id services, the outline-history save hook). Before any project is loaded or saved.
void registerAppHooks(App& a);

}  // namespace lw
