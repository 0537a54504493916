#include "show/ddm_themes.h"

#include <algorithm>

namespace lw {

const MediaWords& ddmExtraMediaWords() {
  static const auto* w = new MediaWords{{"m-leaves", {"petal"}}, {"m-wisps", {"soul"}}, {"m-smoke", {"copal"}}};
  return *w;
}

void ddmAddMediaWords(MediaWords& words) {
  for (const auto& [effect, extra] : ddmExtraMediaWords()) {
    auto& have = words[effect];
    for (const std::string& w : extra) {
      if (std::find(have.begin(), have.end(), w) == have.end()) have.push_back(w);
    }
  }
}

MediaWords& packMediaWordsForStartup() {
  static auto* w = new MediaWords;
  return *w;
}
const MediaWords& packMediaWords() { return packMediaWordsForStartup(); }

}  // namespace lw
