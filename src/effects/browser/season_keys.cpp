#include "effects/browser/season_keys.h"

namespace lw {

const std::array<const char*, kSeasonCount>& seasonKeys() {
  static const std::array<const char*, kSeasonCount> k{"all",    "fall",   "halloween", "thanksgiving",
                                                       "christmas", "winter", "spring",    "summer"};
  return k;
}

const std::array<const char*, kSeasonCount>& seasonShownNames() {
  static const std::array<const char*, kSeasonCount> n{"All (full library)", "Fall",   "Halloween", "Thanksgiving",
                                                       "Christmas",          "Winter", "Spring",    "Summer"};
  return n;
}

std::vector<std::string> seasonGlobalItems() {
  std::vector<std::string> out;
  for (const char* n : seasonShownNames()) out.push_back(std::string("Season: ") + n);
  return out;
}

int seasonDropSel(const std::string& season) {
  const std::string key = season.empty() ? "all" : season;
  for (int i = 0; i < kSeasonCount; ++i) {
    if (key == seasonKeys()[static_cast<std::size_t>(i)]) return i;
  }
  return 0;
}

unsigned seasonBits(const std::string& season) {
  for (int i = 1; i < kSeasonCount; ++i) {
    if (season == seasonKeys()[static_cast<std::size_t>(i)]) return 1u << (i - 1);
  }
  return 0;
}

}  // namespace lw
