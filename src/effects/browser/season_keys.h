// The season filter's keys as the pickers list them: the season drop-down's labels, the position of a
// stored season in that list, and each season's bit.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace lw {

inline constexpr int kSeasonCount = 8;
// "all", "fall", "halloween", "thanksgiving", "christmas", "winter", "spring", "summer".
const std::array<const char*, kSeasonCount>& seasonKeys();
// "All (full library)", "Fall", "Halloween", ... in the order of seasonKeys.
const std::array<const char*, kSeasonCount>& seasonShownNames();
// "Season: " + each shown name.
std::vector<std::string> seasonGlobalItems();
// Index of the stored season in seasonKeys ("" counts as "all"); 0 when not listed.
int seasonDropSel(const std::string& season);
// The season's bit; 0 for "all" and for any key that names no season.
unsigned seasonBits(const std::string& season);

}  // namespace lw
