#include <mutex>

#include "ai/api_key_entry.h"
#include "base/protected_keys.h"
#include "base/settings.h"
#include "effects/browser/season_keys.h"
#include "render/show_output.h"
#include "ui/device_choice.h"
#include "ui/page_registry.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/settings_pages.h"
#include "ui/theme.h"
#include "ui/ui_services.h"
#include "ui/ui_state.h"

namespace lw {

namespace {

struct KeyRow {
  int slot;
  long long setId, testId;
  const char* hint;
};
constexpr KeyRow kKeyRows[3] = {
    {1, 871, 878, "free key at openrouter.ai/keys - powers the AI helpers (free models only)"},
    {2, 876, 879, "from the Razido AI studio - pictures, video and the classic detect path"},
    {3, 877, 880, "huggingface.co/settings/tokens - only needed for gated models (e.g. SAM 3)"}};

void seasonPanel(PageLayoutKit& k, const nativeSettings& st) {
  const int L = k.contentLeft, R = k.contentRight(), T = k.row;
  k.addPanel("Season and Halloween content", sc(222));
  k.addWidget(placed(dropWidget(609, seasonGlobalItems(), seasonDropSel(st.Season)), L + sc(16), T + sc(40),
                     R - sc(16), T + sc(74)));
  const bool noHalloween = st.Season == "no-halloween";
  const std::string general = noHalloween ? "All non-Halloween content included"
                                          : std::string("Include general effects/content: ") +
                                                (st.SeasonGeneral ? "ON" : "OFF");
  k.addWidget(placed(toggleWidget(65000, general, st.SeasonGeneral, seasonBits(st.Season) != 0 && !noHalloween),
                     L + sc(16), T + sc(84), R - sc(16), T + sc(118)));
  k.addWidget(placed(toggleWidget(65001,
                                  std::string("Hide all Halloween content and effects: ") +
                                      (st.HideHalloween ? "ON" : "OFF"),
                                  st.HideHalloween),
                     L + sc(16), T + sc(128), R - sc(16), T + sc(162)));
  k.addWidget(placed(labelWidget("Saved immediately and after restart. Hides library choices only; existing scenes "
                                 "keep running. Turn off to restore.",
                                 true),
                     L + sc(16), T + sc(170), R - sc(16), T + sc(212)));
  k.row += k.gap + sc(222);
}

void roomPanel(PageLayoutKit& k, const nativeSettings& st) {
  const int L = k.contentLeft, R = k.contentRight(), T = k.row;
  uiState& s = uiSt();
  auto [cams, infos] = s.camSnapshot();
  (void)infos;
  int camSel = 0;
  {
    std::lock_guard g(s.mu);
    camSel = s.camSel;
  }
  k.addPanel("Room, display and webcam", sc(188));
  k.addWidget(placed(dropWidget(585, {"Outside (house)", "Indoors (room)"}, st.Indoor ? 1 : 0), L + sc(16),
                     T + sc(40), R - sc(16), T + sc(76)));
  k.addWidget(placed(dropWidget(836, monItems(showOutput().mons, st.Monitor), s.monSel), L + sc(16), T + sc(86),
                     R - sc(16), T + sc(122)));
  k.addWidget(placed(dropWidget(838, std::move(cams), camSel), L + sc(16), T + sc(132), R - sc(16), T + sc(168)));
  k.row += k.gap + sc(188);
}

void keysPanel(PageLayoutKit& k) {
  const int L = k.contentLeft, R = k.contentRight(), W = k.contentWidth, T = k.row;
  k.addPanel("API keys (stored encrypted on this PC, never shown or logged)", sc(360));
  const int K = (W - 2 * sc(16) - sc(8)) / 2;
  int y = T + sc(44);
  for (const KeyRow& row : kKeyRows) {
    const KeyField f = *keyField(row.slot);
    const bool typing = keyMode() == row.slot;
    std::string status;
    if (typing) {
      status = keyMask(typedKey()) + "_";
    } else if (!dpapiLoadKey(f.storage).empty()) {
      status = "(key saved - encrypted)";
    } else {
      status = std::string("(not set - ") + row.hint + ")";
    }
    widget set = buttonTemplate();
    set.id = row.setId;
    set.text = typing ? "Typing " + f.display + " key... (Ctrl+V pastes, Enter saves)" : "Set " + f.display + " key";
    k.addWidget(placed(set, L + sc(16), y, L + sc(16) + K, y + sc(32)));
    widget test = buttonTemplate();
    test.id = row.testId;
    test.text = "Test";
    k.addWidget(placed(test, L + sc(16) + K + sc(8), y, R - sc(16), y + sc(32)));
    k.addWidget(placed(labelWidget(f.display + ": " + status, true, true), L + sc(28), y + sc(36), R - sc(16),
                       y + sc(56)));
    if (auto result = keyTestResult(f.storage)) {
      k.addWidget(placed(labelWidget("Test: " + *result, true), L + sc(28), y + sc(54), R - sc(16), y + sc(72)));
    }
    y += sc(84);
  }
  k.addButton(881, "Test all keys", L + sc(16), y + sc(4), W - 2 * sc(16), k.buttonHeight, 1);
  k.addWidget(placed(labelWidget("Keys are typed here in the app, stored encrypted (in this user's protected key "
                                 "store), and are never written to logs, bundles or any file you might share. An empty "
                                 "field + Esc clears a key.",
                                 true),
                     L + sc(16), y + sc(50), R - sc(16), y + sc(96)));
  k.row += k.gap + sc(360);
}

void lastPanels(PageLayoutKit& k, const nativeSettings& st) {
  const int L = k.contentLeft, R = k.contentRight();
  int T = k.row;
  k.addPanel("One-button mode", sc(150));
  k.addWidget(placed(toggleWidget(891, "One-button mode - just the big setup and show buttons", st.SimpleMode),
                     L + sc(16), T + sc(44), R - sc(16), T + sc(72)));
  k.addWidget(placed(labelWidget("For family and guests: the left list shrinks to Guided setup, Show and this Settings "
                                 "page. Nothing is removed - switch this off and every page is back.",
                                 true, true),
                     L + sc(16), T + sc(80), R - sc(16), T + sc(132)));
  k.row += k.gap + sc(150);
  T = k.row;
  k.addPanel("Experimental mapping", sc(130));
  k.addWidget(placed(toggleWidget(895, "GP undistort table (per-point warp correction)", st.GPUndistort), L + sc(16),
                     T + sc(44), R - sc(16), T + sc(72)));
  k.addWidget(placed(labelWidget("Off by default. When on, the app fits a per-point correction table and uses it ONLY "
                                 "where it beats the standard fit on points it never saw; otherwise the standard fit "
                                 "keeps running.",
                                 true, true),
                     L + sc(16), T + sc(78), R - sc(16), T + sc(122)));
}

}  // namespace

void settingsPageLayout(PageLayoutKit& k) {
  const nativeSettings st = uiSettings().get();
  seasonPanel(k, st);
  roomPanel(k, st);
  const int L = k.contentLeft, W = k.contentWidth, T = k.row;
  k.addPanel("Camera", sc(90));
  k.addButton(994, "Open Camera test", L + sc(16), T + sc(44), W - 2 * sc(16), k.buttonHeight, 0);
  k.row += k.gap + sc(90);
  if (const auto& speakers = uiServices().settingsActions.speakerSection) speakers(k);
  keysPanel(k);
  lastPanels(k, st);
}

void registerSettingsPages() {
  registerPageLayout(kPageSettings, settingsPageLayout);
  registerPageLayout(pageIndex("Content & system"), contentPageLayout);
}

}  // namespace lw
