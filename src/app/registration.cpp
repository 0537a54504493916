#include "app/registration.h"

#include <atomic>
#include <vector>

#include "app/camera_wiring.h"
#include "base/shared_patterns.h"
#include "base/startup_shared.h"
#include "effects/catalog/startup_content.h"
#include "effects/catalog/startup_lookups.h"
#include "effects/catalog/fx_catalog_extras.h"
#include "effects/builtin/modern_chain.h"
#include "effects/core/fx_families.h"
#include "effects/core/fx_math.h"
#include "effects/core/fx_room.h"
#include "effects/families/play/play_kinds.h"
#include "mapping/t3_lut.h"
#include "effects/families/christmas/xmas_wonder_table.h"
#include "effects/families/vadovi/oiq_ask_ideas.h"
#include "effects/families/vx/vx_startup_tables.h"
#include "effects/families/zever/zever_tables.h"
#include "show/ddm_themes.h"
#include "show/show_automation.h"
#include "show/show_themes.h"

namespace lw {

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

void runStartupRegistration() {
  static std::atomic<bool> ran{false};
  if (ran.exchange(true)) return;

  // Phase one: the process-wide values, then the tables, in the order start-up has always made them.
  (void)runStampNs();
  (void)startupSwitches();
  (void)sharedPatterns();
  (void)uiQueue();
  (void)controlRequestGate();
  (void)audioReactiveStop();
  (void)focusAssistStop();
  (void)showcasePreparationGate();
  (void)doorLibraryPreparationGate();
  (void)thumbnailRenderGate();
  (void)storyEpoch();
  (void)navLabelsForStartup();
  (void)navHeadingsForStartup();
  (void)zadeduroSpecs();
  (void)zeverAnimalRows();
  (void)zeverExtraRows();
  (void)zeverAudioBus();
  (void)zeverFamilyForStartup();
  (void)autoLookRows();
  (void)nightStartTimes();
  (void)nightStopTimes();
  (void)showThemesForStartup();
  (void)ddmThemeRows();
  (void)pow16Table;
  (void)pow07Table;
  (void)vxBuiltinSnapshot();
  (void)vxRoleTableEffects();
  (void)vxForestSpecies();
  (void)goldenRatio();
  (void)oiqAskIdeasForStartup();
  (void)startupPalette();
  (void)xmasWonderRows();

  // Phase two: the registration steps, appending to those registries.
  physRegistry& reg = physReg();
  const std::vector<physKind> play = playKinds(reg);
  assembleCatalog(fxCatalog(), reg, play, catalogFamilySteps());
  ddmAddMediaWords(packMediaWordsForStartup());

  // Phase three: the pixel routers' family slots. The room passes belong to the effect core, so they go
  // first; then the modern library's front and its own neighbour slots.
  fxFamilies& fam = fxFamilyRegistry();
  fxRegisterRoomPasses(fam);
  fam.t3NormalAtUV = [](const T3LUT& t, double u, double v, double (&n)[3]) { return t.normalAtUV(u, v, n); };
  modernRegister();

  // Phase four: the show area's answers to the player.
  setShowSlot(showAutomationSlot());

  // Phase five: the camera job arbiter's hooks and the camera backend.
  registerCameraHooks();
}

}  // namespace lw
