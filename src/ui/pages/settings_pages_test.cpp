#include "ui/pages/settings_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "ai/api_key_entry.h"
#include "base/settings.h"
#include "effects/core/fx_resolve.h"
#include "platform/canvas.h"
#include "render/show_output.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"
#include "ui/control_window.h"
#include "ui/keyboard.h"
#include "ui/page_registry.h"
#include "ui/ui_services.h"
#include "ui/ui_test_support.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(__FILE__).parent_path() / "testdata";

std::string dump(const std::vector<widget>& ws) {
  std::ostringstream o;
  for (const widget& w : ws) {
    o << w.kind << ' ' << w.id << ' ' << w.l << ',' << w.t << ',' << w.r << ',' << w.b << " on=" << w.on
      << " en=" << w.enabled << " small=" << w.small << " style=" << w.style << " sel=" << w.sel << " \"" << w.text
      << '"';
    for (const std::string& i : w.items) o << " [" << i << ']';
    o << '\n';
  }
  return o.str();
}

// The page body alone, in a content column at 480 (scaled), 700 wide, from row 120.
std::vector<widget> body(void (*layout)(PageLayoutKit&)) {
  std::vector<widget> ws;
  PageLayoutKit k;
  k.contentLeft = sc(480);
  k.contentWidth = sc(700);
  k.row = sc(120);
  k.buttonHeight = sc(38);
  k.gap = sc(16);
  k.addWidget = [&ws](const widget& w) { ws.push_back(w); };
  layout(k);
  return ws;
}

// Compares with the golden file; LW_UPDATE_GOLDEN=1 writes it instead.
void golden(const std::string& name, const std::string& text) {
  const fs::path p = kGolden / name;
  if (const char* up = std::getenv("LW_UPDATE_GOLDEN"); up && *up == '1') testing::writeFile(p, text);
  EXPECT_EQ(text, testing::readFile(p)) << name;
}

class SettingsPages : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    testing::freshUI(GetParam());
    uiServices() = UiServices{};
    uiServices().settings = &store;
    resetKeyEntryForTesting();
    fxSetModernAlias(true);
    showOutput().mons = {{0, 0, 1920, 1080, "\\\\.\\DISPLAY2", true, "a"}, {1920, 0, 1280, 720, "HDMI-1", false, "b"}};
    uiSt().camSwap({"0: Front cam", "2: Garage cam"}, {camInfo{}, camInfo{}});
    std::lock_guard g(uiSt().mu);
    uiSt().camSel = 1;
    uiSt().monSel = 1;
  }
  void TearDown() override {
    uiServices() = UiServices{};
    showOutput().mons.clear();
    resetKeyEntryForTesting();
  }
  std::string tag() const { return GetParam() == 1.0 ? "1.0" : "1.5"; }
  testing::TempDir dir;
  SettingsStore store{dir.path()};
};

TEST_P(SettingsPages, SettingsPageGolden) {
  store.update([](nativeSettings& s) {
    s.Season = "no-halloween";
    s.SeasonGeneral = true;
    s.Indoor = true;
    s.Monitor = "\\\\.\\DISPLAY2";
  });
  keyMode() = 2;
  typedKey() = "typed-secret-42";
  keyTestStore("openrouter", "OK");
  const auto ws = body(settingsPageLayout);
  golden("settings_page_" + tag() + ".txt", dump(ws));
  bool seen = false;
  for (const widget& w : ws) {
    if (w.id == 65000) {
      EXPECT_EQ(w.text, "All non-Halloween content included");
      EXPECT_FALSE(w.enabled);
    }
    if (w.id == 585) EXPECT_EQ(w.items[static_cast<std::size_t>(w.sel)], "Indoors (room)");
    if (w.id == 836) EXPECT_EQ(w.items[0], "Display 1: DISPLAY2 1920x1080 (main screen) (last show)");
    seen = seen || w.text == "Razido: key set (hidden)_";
  }
  EXPECT_TRUE(seen);
}

TEST_P(SettingsPages, ContentPageGoldenAndThePackButtonsLeaveNoGapOffSeason) {
  store.update([](nativeSettings& s) {
    s.Skin = 2;
    s.NoMonitor = true;
  });
  uiServices().settingsActions.packsInstalled = [] { return std::vector<bool>{false, true}; };
  uiServices().settingsActions.embedReady = [] { return true; };
  const auto in = body(contentPageLayout);
  golden("content_page_" + tag() + ".txt", dump(in));
  uiServices().choices.seasonContentOK = [](const std::string& key) { return key != "loops:halloween"; };
  const auto off = body(contentPageLayout);
  std::vector<widget> kept;
  for (const widget& w : in) {
    const bool pack = w.id == 580 || w.id == 684 || w.id == 685 || w.id == 686 || w.id == 748 || w.id == 749;
    if (!pack) kept.push_back(w);
  }
  EXPECT_EQ(in.size(), off.size() + 6);
  EXPECT_EQ(dump(off), dump(kept));
  for (const widget& w : in) {
    if (w.id == 684) EXPECT_EQ(w.text, "Installed: Pack 2: 100 photos + 77 loops");
    if (w.id == 534) EXPECT_FALSE(w.on);
    if (w.id == 742) EXPECT_EQ(w.items[static_cast<std::size_t>(w.sel)], "Skin: Neon (high contrast)");
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, SettingsPages, ::testing::Values(1.0, 1.5));

// The whole window on the Settings page while a key is typed: the key reaches no widget, no drawn text and
// no log line.
TEST(SettingsPageKeys, ATypedKeyIsShownNowhere) {
  testing::freshUI(1.0);
  uiServices() = UiServices{};
  resetKeyEntryForTesting();
  resetTypedFieldsForTesting();
  testing::TempDir dir;
  SettingsStore store{dir.path()};
  uiServices().settings = &store;
  resetPageRegistryForTesting();
  registerSettingsPages();
  uiSt().page = kPageSettings;
  keyMode() = 1;
  MouseHost h;
  controlText(uiSt(), "sk-live-77", h);
  std::vector<std::string> drawn;
  setCanvasTextWatch([&](std::string_view t) { drawn.emplace_back(t); });
  testing::Pic pic(1280, 800);
  paintControl(pic.px.data(), pic.W, pic.H);
  setCanvasTextWatch({});
  EXPECT_EQ(typedKey(), "sk-live-77");
  ASSERT_FALSE(drawn.empty());
  bool mask = false;
  for (const std::string& t : drawn) {
    EXPECT_EQ(t.find("sk-live"), std::string::npos) << t;
    mask = mask || t == "OpenRouter: key set (hidden)_";
  }
  EXPECT_TRUE(mask);
  {
    std::lock_guard g(uiSt().mu);
    for (const widget& w : uiSt().widgets) EXPECT_EQ(w.text.find("sk-live"), std::string::npos) << w.text;
  }
  for (const std::string& l : testing::takeLogLines()) EXPECT_EQ(l.find("sk-live"), std::string::npos) << l;
  resetKeyEntryForTesting();
  resetPageRegistryForTesting();
  uiServices() = UiServices{};
}

}  // namespace
}  // namespace lw
