#include "app/registration.h"

#include <vector>

#include "app/app.h"
#include "app/audio_wiring.h"
#include "app/calibration_wiring.h"
#include "app/camera_wiring.h"
#include "base/shared_patterns.h"
#include "ai/ai_patterns.h"
#include "app/startup_switches.h"
#include "audio/audio_stops.h"
#include "base/startup_shared.h"
#include "camera/camera_patterns.h"
#include "camera/camera_shared.h"
#include "components/component_patterns.h"
#include "control/ctl_gate.h"
#include "effects/catalog/pack_patterns.h"
#include "effects/catalog/release_gate.h"
#include "effects/catalog/startup_content.h"
#include "effects/catalog/startup_lookups.h"
#include "effects/catalog/fx_catalog_extras.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_shade.h"
#include "effects/core/fx_catalog.h"
#include "effects/core/fx_families.h"
#include "effects/core/fx_math.h"
#include "effects/core/fx_shared_state.h"
#include "effects/core/fx_room.h"
#include "effects/families/play/play_kinds.h"
#include "effects/physics/model_effects.h"
#include "effects/physics/phys_fallback.h"
#include "mapping/t3_lut.h"
#include "effects/families/christmas/xmas_wonder_table.h"
#include "effects/families/vadovi/oiq_ask_ideas.h"
#include "effects/families/vx/vx_startup_tables.h"
#include "effects/families/zever/zever_tables.h"
#include "localmodels/model_patterns.h"
#include "project/size_patterns.h"
#include "project/outline_history_autosave.h"
#include "app/playback_wiring.h"
#include "show/ddm_themes.h"
#include "show/show_automation.h"
#include "show/show_themes.h"
#include "wled/wled_patterns.h"

namespace lw {

namespace {

// A step that makes one process-wide value or table: its first use builds it, here, in list order.
template <auto Make>
Status make() {
  (void)Make();
  return {};
}

Status effectTables() {
  // The sine, exponential and power tables and the tone curve are read on the per-pixel path through
  // references bound when the program loads; this step is where the list owns their making.
  (void)sinTable;
  (void)expTable;
  (void)pow16Table;
  (void)pow07Table;
  (void)toneLUT;
  return {};
}

Status modernRouteTable() {
  (void)modernRouteOf("");
  return {};
}

Status catalogueAndRegistry() {
  physRegistry& reg = physReg();
  const std::vector<physKind> play = playKinds(reg);
  assembleCatalog(fxCatalog(), reg, play, catalogFamilySteps());
  return {};
}

Status mediaWords() {
  ddmAddMediaWords(packMediaWordsForStartup());
  return {};
}

// The room passes belong to the effect core, so they go first; then the modern library's front and its own
// neighbour slots.
Status roomPasses() {
  fxFamilies& fam = fxFamilyRegistry();
  fxRegisterRoomPasses(fam);
  fam.t3NormalAtUV = [](const T3LUT& t, double u, double v, double (&n)[3]) { return t.normalAtUV(u, v, n); };
  return {};
}

Status modernLibrary() {
  modernRegister();
  return {};
}

Status showSlot() {
  setShowSlot(showAutomationSlot());
  return {};
}

Status cameraHooks() {
  registerCameraHooks();
  return {};
}

Status physicsFallbackLook() {
  physRegisterFallbackLook();
  return {};
}

}  // namespace

std::span<const StartupStep> startupSteps() {
  static const StartupStep steps[] = {
      // The process-wide values, then the tables, in the order start-up has always made them.
      {"run stamp", make<runStampNs>},
      {"test switches", make<startupSwitches>},
      {"shared patterns", make<sharedPatterns>},
      {"AI patterns", make<aiPatterns>},
      {"camera patterns", make<cameraPatterns>},
      {"component patterns", make<componentPatterns>},
      {"model patterns", make<modelPatterns>},
      {"size patterns", make<sizePatterns>},
      {"pack patterns", make<packPatterns>},
      {"WLED patterns", make<wledPatterns>},
      {"UI queue", make<uiQueue>},
      {"control request gate", make<controlRequestGate>},
      {"audio-reactive stop", make<audioReactiveStop>},
      {"focus-assist stop", make<focusAssistStop>},
      {"showcase preparation gate", make<showcasePreparationGate>},
      {"door library preparation gate", make<doorLibraryPreparationGate>},
      {"thumbnail render gate", make<thumbnailRenderGate>},
      {"story epoch", make<storyEpoch>},
      {"navigation labels", make<navLabelsForStartup>},
      {"navigation headings", make<navHeadingsForStartup>},
      {"zadeduro specs", make<zadeduroSpecs>},
      {"zever animal rows", make<zeverAnimalRows>},
      {"zever extra rows", make<zeverExtraRows>},
      {"zever audio bus", make<zeverAudioBus>},
      {"zever family", make<zeverFamilyForStartup>},
      {"auto look rows", make<autoLookRows>},
      {"night start times", make<nightStartTimes>},
      {"night stop times", make<nightStopTimes>},
      {"show themes", make<showThemesForStartup>},
      {"ddm theme rows", make<ddmThemeRows>},
      {"effect arithmetic tables", effectTables},
      {"vx built-in snapshot", make<vxBuiltinSnapshot>},
      {"vx role table effects", make<vxRoleTableEffects>},
      {"vx forest species", make<vxForestSpecies>},
      {"golden ratio", make<goldenRatio>},
      {"oiq ask ideas", make<oiqAskIdeasForStartup>},
      {"start-up palette", make<startupPalette>},
      {"xmas wonder rows", make<xmasWonderRows>},
      {"modern route table", modernRouteTable},
      // The registration steps, appending to those registries.
      {"catalogue and simulated-effect registry", catalogueAndRegistry},
      {"media words", mediaWords},
      // The pixel routers' family slots.
      {"room passes", roomPasses},
      {"modern library", modernLibrary},
      // The show area's answers to the player.
      {"show slot", showSlot},
      // The camera job arbiter's hooks and the camera backend.
      {"camera hooks", cameraHooks},
      // The released simulation models join the registries, then the routers' fallback look.
      {"released simulation models", [] { return modelRegisterRelease(); }},
      {"physics fallback look", physicsFallbackLook},
  };
  return steps;
}

std::span<const CatalogFamilyStep> catalogFamilySteps() {
  static const auto* steps = new std::vector<CatalogFamilyStep>{
      {"antigravity hundred", nullptr},
      {"zever wildlife", [](std::vector<fxInfo>& c, physRegistry&) { zeverRegister(zeverFamilyForStartup(), c); }},
      {"grillhouse cutout", nullptr},
      {"botanical silhouettes", nullptr},
      {"bug simulator", nullptr},
      {"raruzo", nullptr},
      {"fish tank", nullptr},
      // The room engines' and the shader library's tables join here once those families exist.
      {"room engines and shader library", [](std::vector<fxInfo>& c, physRegistry&) { fxCatalogExtras(c, {}, {}, {}); }},
      {"calavera, hd fish, plaza dance", nullptr},
      {"vesper excitement", nullptr},
      {"relicrun", nullptr},
      {"corvana extreme", nullptr},
      {"kiro pixel", nullptr},
      {"material looks", nullptr},
      {"mansion pack", nullptr},
      {"released simulation models", nullptr},
      {"zovo new-20", nullptr},
      {"vadovi vi", nullptr},
      {"zezi effects", nullptr},
      {"pixel engine", nullptr},
      {"reactive outline natives", nullptr},
      {"facetkin characters", nullptr},
      {"rtx studies", nullptr},
      {"zever base", nullptr},
      {"clipstream techniques", nullptr},
      {"christmas pack", nullptr},
      {"second modern series", nullptr},
      {"antigravity studies", nullptr},
      {"cc0 characters", nullptr},
      {"pixel room", nullptr},
      {"antigravity engines and runic studies", nullptr},
      {"co-arena mask studies", nullptr},
  };
  return *steps;
}

Status runStartupRegistration() {
  static const Status result = []() -> Status {
    for (const StartupStep& s : startupSteps()) {
      if (Status st = s.run(); !st) return st;
    }
    return {};
  }();
  return result;
}

void registerAppHooks(App& a) {
  registerCalibrationServices(a);
  a.services.catalogue = [] { return fxCatalog(); };
  a.services.releaseHiddenPhysID = [](const std::string& id) { return releaseHiddenPhysID(id); };
  installOutlineHistorySaveHook();
  registerAudioHooks(a);
  registerPlaybackHooks(a);
}

}  // namespace lw
