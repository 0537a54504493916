// Helpers over a project's running order: the shuffled order, the pass counter, a scene's fade envelope,
// moving and duplicating scenes, the brightness-by-time curve and the schedule entries due now. Plain
// functions; the callers hold the player's mutex where the project is involved.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/settings.h"
#include "project/project.h"
#include "render/show_slot.h"

namespace lw {

// A permutation of 0..n-1 that depends only on n and seed (Fisher-Yates over the MMIX generator); empty
// for n <= 0.
std::vector<std::int64_t> shuffleOrder(std::int64_t n, std::int64_t seed);

// The pass counter, called with the index of the scene now starting: a pass is counted when the index
// goes below the one seen last. True once the passes reach limit; false and unchanged when n or limit is
// 0 or less.
bool loopTick(loopState& s, std::int64_t idx, std::int64_t n, std::int64_t limit);

// The pass counter of a shuffled order, where indexes jump back and forth within a pass: a pass is counted
// at the scene change after every enabled scene has played since the last pass. Skipped scenes never
// count; a list whose scenes are all skipped counts a pass at every change.
bool loopTickShuffled(loopState& s, const std::vector<Scene>& scenes, std::int64_t idx, std::int64_t limit);

// A scene's opacity at scene time t, 0..1: the eased fade-in and fade-out ramps.
double envelope(std::string_view ease, double t, double duration, double fadeIn, double fadeOut);

// Moves the scene at from to index to (counted in the list without it). False and untouched when the
// project is missing, an index is outside the list or the two are equal.
bool moveScene(Project* p, std::int64_t from, std::int64_t to);

// A copy of sc with the identity "<id>-copy<unix seconds mod 100000>", the name "<name> (copy)" and its
// own assignment map.
Scene dupScene(std::chrono::system_clock::time_point now, const Scene& sc);

// The brightness multiplier at minute m of the day: linear between the curve's points, flat before the
// first and after the last, 1 for an empty curve.
double brightnessAt(int m, const std::vector<dayPoint>& curve);

// The labels of the entries to start now (at their start minute or the minute after), in list order.
// started holds the labels already started today; sunsetMin is negative when the sun does not set.
std::vector<std::string> schedEntriesDue(const std::vector<schedEntry>& entries,
                                         const std::map<std::string, bool>& started, const LocalTime& now,
                                         int sunsetMin);

// Day of the week of a civil date, Sunday 0.
int weekDay(const LocalTime& t);

}  // namespace lw
