#include "ui/commands/settings_commands.h"

#include <functional>
#include <string>

#include "ai/api_key_entry.h"
#include "base/log.h"
#include "base/protected_keys.h"
#include "base/settings.h"
#include "base/task.h"
#include "effects/core/effect_quality.h"
#include "effects/core/fx_resolve.h"
#include "platform/process.h"
#include "render/player.h"
#include "ui/command_dispatch.h"
#include "ui/control_window.h"
#include "ui/drop_choices.h"
#include "ui/navigation.h"
#include "ui/page_registry.h"
#include "ui/small_actions.h"
#include "ui/theme.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

std::string effectQualityText(int q) {
  static const char* const names[3] = {"Draft (fastest)", "High (balanced)", "Ultra (sharpest)"};
  return names[q < 0 ? 0 : q > 2 ? 2 : q];
}

// Flips one switch of the settings record, saves, and returns its new value.
bool flip(bool nativeSettings::*field) {
  bool now = false;
  uiSettings().update([&](nativeSettings& s) {
    s.*field = !(s.*field);
    now = s.*field;
  });
  return now;
}

void safeMode() {
  const bool on = flip(&nativeSettings::SafeMode);
  const auto& pf = uiServices().show.player;
  if (std::shared_ptr<Player> pl = pf ? pf() : nullptr) {
    std::lock_guard lock(pl->mu);
    pl->safeMode = on;
  }
  if (on) {
    if (uiServices().settingsActions.safeModeShow) uiServices().settingsActions.safeModeShow();
    logf("Safe mode ON: built-in effects are slowed and softened. Note: not a verified flash limiter - videos and "
         "GIFs are not filtered.");
  } else {
    logf("Safe mode off.");
  }
}

void oneButtonMode() {
  if (flip(&nativeSettings::SimpleMode)) {
    uiState& s = uiSt();
    if (s.page != kPageGuidedSetup && s.page != kPageShow && s.page != kPageSettings) navGo(s, kPageGuidedSetup);
    logf("One-button mode ON: the left list now shows only Guided setup, Show and Settings. Turn it off on the "
         "Settings page to get every page back.");
  } else {
    logf("One-button mode OFF: all pages are back in the left list.");
  }
  relayout();
}

void effectQuality() {
  nativeSettings now;
  uiSettings().update([&](nativeSettings& s) {
    s.EffectQuality = (s.EffectQuality + 1) % 3;
    now = s;
  });
  effectQualitySync(now);
  logf("Effect quality: %s — applies to Vesper Excitement, Zezi Effects and fluid physics (water, lava, aquarium).",
       effectQualityText(now.EffectQuality));
}

void makerDoc(int k) {
  const auto& f = uiServices().settingsActions.makerDocs;
  const std::vector<std::string> docs = f ? f() : std::vector<std::string>{};
  if (k >= static_cast<int>(docs.size())) return;
  const std::string& path = docs[static_cast<std::size_t>(k)];
  // Only web addresses are handed to the opener.
  if (!path.starts_with("http://") && !path.starts_with("https://")) return;
  if (Status st = openFile(path); !st) return;
  logf("Opened maker reference specs: %s", path);
}

// A set-key button: a second press saves the typed key; otherwise its field takes the focus.
void keyRow(int field) {
  if (keyMode() == field) {
    saveTypedKey([](std::string_view n, std::string_view t) { return dpapiSaveKey(n, t); });
  } else {
    keyMode() = field;
    typedKey().clear();
  }
  relayout();
}

void keyTest(int field) {
  if (field == 1) savePendingKey([](std::string_view n, std::string_view t) { return dpapiSaveKey(n, t); });
  const auto& f = uiServices().settingsActions.keyTest;
  runSlot(f ? std::function<void()>([&f, field] { f(field); }) : nullptr, "Key tests");
}

}  // namespace

void registerSettingsCommands() {
  registerCommand(534, "CPU / GPU monitor", [] {
    flip(&nativeSettings::NoMonitor);
    relayout();
  });
  registerCommand(535, "Modern look", [] {
    const bool was = fxModernAliasOn();
    fxSetModernAlias(!was);
    uiSettings().update([&](nativeSettings& s) { s.ClassicFx = was; });
  });
  registerCommand(587, "Reopen the show window", [] { flip(&nativeSettings::NoAutoProj); });
  registerCommand(695, "Safe mode", safeMode);
  registerCommand(732, "October auto-ramp", [] {
    logf("October auto-ramp: %s.",
         flip(&nativeSettings::SpookRampOff) ? "OFF" : "ON - shows get spookier as Halloween nears");
  });
  registerCommand(737, "Bigger text", [] {
    const bool on = flip(&nativeSettings::TextBig);
    uiFontBoost(on ? 1.2 : 1.0);
    logf("Bigger text: %s.", on ? "ON" : "off");
    relayout();
  });
  registerCommand(891, "One-button mode", oneButtonMode);
  registerCommand(24200, "Effect quality", effectQuality);
  registerCommand(24202, "GPU present", [] {
    const bool on = !uiSettings().read([](const nativeSettings& s) { return s.GpuPresent; });
    const auto& f = uiServices().settingsActions.gpuPresentApply;
    runSlot(f ? std::function<void()>([&f, on] { f(on); }) : nullptr, "GPU present");
  });
  registerCommand(65000, "Season filter", [] {
    flip(&nativeSettings::SeasonGeneral);
    dropChoices().browserPage = 0;
  });
  registerCommand(65001, "Hide Halloween", [] {
    const bool on = flip(&nativeSettings::HideHalloween);
    dropChoices().browserPage = 0;
    logf("Hide Halloween library filter: %v (saved; existing scenes unchanged).", on);
  });
  registerCommand(548, "Audio-reactive", [] {
    const UiServices::SettingsActions& a = uiServices().settingsActions;
    flipSlot(a.audioOn, a.audioToggle, "Audio-reactive");
  });
  registerCommand(15960, "Component updates", [] {
    uiSettings().update([](nativeSettings& s) { s.ComponentUpdates = !s.ComponentUpdates.value_or(true); });
  });
  for (int k = 0; k < 6; ++k) registerCommand(1968 + k, "Maker reference specs", [k] { makerDoc(k); });
  // The API key rows and the key tests.
  registerCommand(871, "API keys", [] { keyRow(1); });
  registerCommand(876, "API keys", [] { keyRow(2); });
  registerCommand(877, "API keys", [] { keyRow(3); });
  registerCommand(878, "Key tests", [] { keyTest(1); });
  registerCommand(879, "Key tests", [] { keyTest(2); });
  registerCommand(880, "Key tests", [] { keyTest(3); });
  registerCommand(881, "Key tests", [] { runSlot(uiServices().settingsActions.keyTestAll, "Key tests"); });
  registerCommand(994, "Camera test", [] {
    navGo(uiSt(), kPageCameraTest);
    relayout();
  });
  // Content and small actions.
  registerCommand(804, "Get all new content", [] { goTask("get all new content", [] { getAllContent(); }); });
  registerCommand(844, "Copy log", [] { copyLog(); });
  registerCommand(547, "Copy my pictures", [] { runSlot(uiServices().settingsActions.copyPictures, "Copy my pictures"); });
  registerCommand(592, "Favourites", [] {
    const auto& f = uiServices().settingsActions.selectedEffect;
    const std::string id = f ? f() : std::string();
    if (!id.empty()) toggleFav(id);
  });
  registerCommand(1957, "Phone remote", [] {
    flip(&nativeSettings::LanRemote);
    lanApply();
  });
  registerDropClickCommands();
}

}  // namespace lw
