// The Day-of-the-Dead pack's dress themes and the extra pack media words it gives three effects.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace lw {

struct ddmTheme {
  std::string ID;     // "ddm-" + word
  std::string Name;
  std::string Blurb;
  std::vector<std::string> Palette;                          // three "#rrggbb" colours
  std::map<std::string, std::vector<std::string>> Cast;      // role -> cast entries, as in the show themes
  std::map<std::string, std::vector<std::string>> Dress;     // role (also "face", "wrap") -> pack asset paths
  std::vector<std::string> Props;
  std::string Track;
  int Minutes = 0;
  int Level = 0;
  std::int64_t Seed = 0;
  std::string Note;
  bool Flight = false;
};

std::span<const ddmTheme> ddmThemeRows();

using MediaWords = std::map<std::string, std::vector<std::string>>;
// m-leaves "petal", m-wisps "soul", m-smoke "copal".
const MediaWords& ddmExtraMediaWords();
// Adds each extra word to the effect's media words unless it is already there.
void ddmAddMediaWords(MediaWords& words);

// The content packs' media words per effect (an imported item whose name holds one of an effect's words
// is offered to that effect). Stand-in for the content-pack subsystem's own store until it is built.
MediaWords& packMediaWordsForStartup();
const MediaWords& packMediaWords();

}  // namespace lw
