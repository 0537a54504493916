// Content tables of the show builders: the show themes (palette and candidate effects per surface role),
// the automatic looks and the lists of night-show start and stop times.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct showTheme {
  std::string name;
  std::string blurb;
  std::vector<std::string> palette;  // three "#rrggbb" colours
  // Candidate effects per surface role ("window", "windowP", "door", "garage", "wall", "ceiling",
  // "floor", "object"), in order; each entry is a cast entry (see parseCastEntry).
  std::map<std::string, std::vector<std::string>> cast;
  bool pop = false;  // designed shows include pop-out surprise scenes
  int preset = 0;    // the picture studio's art style picked with the theme
};

// A cast entry: an effect id, optionally followed by ":#" and six hex digits giving its colour.
struct castEntry {
  std::string id;
  std::string colour;  // "#rrggbb", or empty when the entry sets none
};
// The part before ":#" is the id; the colour counts only when exactly six hex digits follow.
castEntry parseCastEntry(std::string_view entry);

// The 19 themes every run starts with, in order.
std::vector<showTheme> showThemeInitialRows();
// The program's theme table: the initial rows, then whatever the seasonal packs append at start-up.
const std::vector<showTheme>& showThemes();
std::vector<showTheme>& showThemesForStartup();

struct lookPick {
  std::string_view effect;
  std::string_view colour;
};
// One automatic look: the scene made from row n (from 1) has the id "auto" + n.
struct autoLook {
  std::string_view Name;  // begins "Auto:"
  double Duration = 0;    // seconds
  lookPick window, door, garage;
  std::string_view defaultEffect;
  std::string_view defaultColour;
  // The pick for a surface class; other classes take the default.
  lookPick forClass(std::string_view cls) const;
};
std::span<const autoLook> autoLookRows();

// "hh:mm" every 30 minutes: starts 17:00 to 23:30; stops 20:00 to 23:30, then 00:00 to 02:00.
const std::vector<std::string>& nightStartTimes();
const std::vector<std::string>& nightStopTimes();

}  // namespace lw
