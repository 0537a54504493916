#include "base/settings.h"
#include "effects/core/fx_resolve.h"
#include "ui/page_registry.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/settings_pages.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {

namespace {

// The media pack buttons read one snapshot of the installed flags; outside the Halloween season none shows.
struct PackButtons {
  PageLayoutKit& k;
  std::vector<bool> installed;
  bool shown = true;

  void add(long long id, int row, const std::string& text, int left, int top, int width, int style) const {
    if (!shown) return;
    const bool in = row < static_cast<int>(installed.size()) && installed[static_cast<std::size_t>(row)];
    k.addButton(id, in ? "Installed: " + text : text, left, top, width, k.buttonHeight, in ? 5 : style);
  }
};

void lookPanel(PageLayoutKit& k, const nativeSettings& st) {
  const UiServices& sv = uiServices();
  const int L = k.contentLeft, R = k.contentRight(), W = k.contentWidth, T = k.row, B = k.buttonHeight;
  const int K = (W - 2 * sc(16) - sc(8)) / 2, left = L + sc(16), right = L + sc(24) + K, full = W - 2 * sc(16);
  PackButtons packs{k, {}, !sv.choices.seasonContentOK || sv.choices.seasonContentOK("loops:halloween")};
  if (sv.settingsActions.packsInstalled) packs.installed = sv.settingsActions.packsInstalled();
  const bool embed = sv.settingsActions.embedReady && sv.settingsActions.embedReady();
  std::vector<std::string> labels = sv.settingsActions.contentLabels ? sv.settingsActions.contentLabels()
                                                                      : std::vector<std::string>{};
  labels.resize(3);
  static const char* const kAbsent[3] = {"Seasonal media sync", "Media check", "Content pack feed"};
  for (int i = 0; i < 3; ++i) {
    if (labels[static_cast<std::size_t>(i)].empty()) {
      labels[static_cast<std::size_t>(i)] = std::string(kAbsent[i]) + ": " + kNotAvailableStatus + ".";
    }
  }

  k.addPanel("Look and pictures", sc(614));
  k.addWidget(placed(toggleWidget(535, "Modern look for the old effects", fxModernAliasOn()), left, T + sc(44),
                     R - sc(16), T + sc(72)));
  k.addButton(547, "Copy my pictures into the app folder", left, T + sc(84), full, B, 0);
  k.addWidget(placed(labelWidget("Safe copy of pictures and videos for the show. Packs: free, free-license, source "
                                 "list inside each.",
                                 true),
                     left, T + sc(126), R - sc(16), T + sc(142)));
  packs.add(580, 0, "Halloween pics pack 1 (67)", left, T + sc(146), K, 0);
  packs.add(684, 1, "Pack 2: 100 photos + 77 loops", right, T + sc(146), K, 0);
  packs.add(685, 2, "Kid-friendly pack (157)", left, T + sc(190), K, 0);
  packs.add(686, 3, "Halloween video pack (96)", right, T + sc(190), K, 0);
  k.addButton(689, "Search by meaning (local AI)", left, T + sc(234), K, B, 0);
  k.addButton(690, embed ? "Meaning search: installed" : "Set up meaning search", right, T + sc(234), K, B,
              embed ? 5 : 0);
  packs.add(748, 4, "AI Halloween pack (20 new pictures, free)", left, T + sc(278), full, 1);
  packs.add(749, 5, "Kids Halloween pack (38 cute pictures, free)", left, T + sc(366), full, 1);
  k.addWidget(placed(labelWidget(labels[0], true), left, T + sc(404), R - sc(16), T + sc(436)));
  k.addWidget(placed(labelWidget(labels[1], true), left, T + sc(494), R - sc(16), T + sc(510)));
  k.addWidget(placed(labelWidget(labels[2], true), left, T + sc(514), R - sc(16), T + sc(530)));
  k.addButton(804, "Get all new content", left, T + sc(444), full, B, 1);
  k.addWidget(placed(toggleWidget(737, "Bigger text", st.TextBig), left, T + sc(322), left + K, T + sc(350)));
  k.addWidget(placed(dropWidget(742, {kSkinNames[0], kSkinNames[1], kSkinNames[2]}, st.Skin), right, T + sc(320),
                     R - sc(16), T + sc(320) + B));
  k.row += k.gap + sc(614);
}

}  // namespace

void contentPageLayout(PageLayoutKit& k) {
  const nativeSettings st = uiSettings().get();
  lookPanel(k, st);
  const int L = k.contentLeft, R = k.contentRight(), W = k.contentWidth;
  int T = k.row;
  k.addPanel("System monitor", sc(124));
  k.addWidget(placed(toggleWidget(534, "Show CPU / GPU monitor (left side)", !st.NoMonitor), L + sc(16), T + sc(44),
                     R - sc(16), T + sc(72)));
  k.addWidget(placed(labelWidget("CPU/RAM from the system, GPU from nvidia-smi if installed.", true), L + sc(16),
                     T + sc(74), R - sc(16), T + sc(90)));
  k.addWidget(placed(toggleWidget(587, "Reopen the show window on the last projector at start", !st.NoAutoProj),
                     L + sc(16), T + sc(92), R - sc(16), T + sc(120)));
  k.row += k.gap + sc(124);
  T = k.row;
  k.addButton(669, "Free GPU memory now (unload the AI model)", L + sc(16), T, W - 2 * sc(16), k.buttonHeight, 0);
  k.row += k.gap + k.buttonHeight;
  k.addWidget(placed(labelWidget("Updates, shortcut, install and log sending are on the Updates and logs page.", true),
                     L + sc(16), k.row, R - sc(16), k.row + sc(40)));
}

}  // namespace lw
