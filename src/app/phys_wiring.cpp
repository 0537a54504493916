#include "app/phys_wiring.h"

#include "app/app.h"
#include "ui/command_dispatch.h"
#include "ui/pages/garage_section.h"
#include "effects/physics/phys_ag.h"
#include "effects/physics/phys_air_growth.h"
#include "effects/physics/phys_kinds.h"
#include "render/phys_hub.h"
#include "render/renderer.h"
#include "show/export/show_export.h"

namespace lw {

Status registerPhysicsHooks() {
  physRegisterAirAndGrowth(physReg());
  physRegisterAgKinds(physReg());
  ExportHooks h = exportHooks();
  h.resetSimSnapshots = [](Renderer& r) {
    const std::shared_ptr<physHub> hub = physHubFor(r);
    std::lock_guard lk(hub->mu);
    hub->aquaSnap.reset();
    hub->flySnap.clear();
  };
  h.clearFrameError = [](Renderer& r) { r.physExportError.reset(); };
  h.frameError = [](Renderer& r) { return r.physExportError; };
  setExportHooks(std::move(h));
  return {};
}

void registerGarageSection(App& a) {
  setGarageSectionSlots({.edSurface = {}, .saveScenes = [&a] { return a.saveScenes(); }});
  registerPageCommand(5, lw30GarageCommand);
}

}  // namespace lw
