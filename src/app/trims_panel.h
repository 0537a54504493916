// The playback page's show trims panel ("Show Controls & Upgrades ..."): its widgets, laid out through the
// page builder's add function, and the clicks on its five buttons. The pages place it.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/widget.h"

namespace lw {

inline constexpr std::int64_t kTrimDimmerID = 24600, kTrimLimiterID = 24601, kTrimCrossfadeID = 24602,
                              kTrimTapID = 24603, kTrimRoomEQID = 24604;

// Adds the heading and the five buttons from the y cursor down and advances the cursor past them plus gap.
void upgrades20ShowLayout(const std::function<void(const widget&)>& add, int left, int width, int& y, int rowH,
                          int gap);
// Carries out a click on one of the five buttons; false for another id.
bool upgrades20Command(std::int64_t id);

}  // namespace lw
