// The built-in light themes, the seasonal choice of a theme, and the plan builder that maps a theme onto
// one controller's own effects and palettes; a plan is shown from the PC, look after look.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "base/task.h"
#include "wled/wled_client.h"
#include "wled/wled_profile.h"

namespace lw {

struct WLEDColor {
  std::uint8_t R = 0, G = 0, B = 0;
};

struct WLEDLook {
  std::string Label;
  std::vector<std::string> Effects;
  std::vector<int> Cols;
  int Sx = 0, Ix = 0;
  std::vector<std::string> Pal;
  int DwellS = 0;
};

struct WLEDTheme {
  std::string ID, Name;
  std::vector<WLEDColor> Colors;
  std::vector<WLEDLook> Looks;
  std::vector<std::string> Anims;
  bool WarmWhite = false;
};

struct WLEDPlan {
  std::string Theme;
  std::map<int, json::Value> Presets;
  std::vector<int> Order;
  std::vector<int> Dur;  // tenths of a second, parallel to Order
  json::Value Playlist;
  std::vector<std::string> Skipped;
  std::vector<std::string> Notes;

  // The state object that shows look k now.
  Result<json::Value> PreviewState(int k) const;
  using WaitFn = std::function<void(const CancelToken&, Clock::Duration)>;
  // Shows the looks one after the other, forever, until ctx is canceled.
  Status RunLocalHook(const CancelToken& ctx, WLEDClient& c, const WaitFn& wait,
                      const std::function<Status()>& beforeLook,
                      const std::function<void(const json::Value&)>& afterLook) const;
};

std::vector<WLEDTheme> WLEDThemes();
struct WLEDThemeFound {
  WLEDTheme theme;
  bool found = false;
};
WLEDThemeFound WLEDThemeByID(std::string_view id);

struct WLEDSeason {
  std::string id, reason;
};
// The theme of a date (month 1-12, day 1-31) and why.
Result<WLEDSeason> WLEDSeasonalTheme(int month, int day);

Result<WLEDPlan> WLEDBuildPlan(const WLEDProfile& p, int presetBase, int brightness, int transition,
                               const WLEDTheme& theme);

struct WLEDSpeedIntensity {
  int sx = 0, ix = 0;
};
WLEDSpeedIntensity wledLengthTune(std::string_view lenClass, int sx, int ix);
int clampI(int v, int lo, int hi);
json::Value wledColorArr(WLEDColor c, bool hasWhite, bool warmWhiteTheme);

}  // namespace lw
