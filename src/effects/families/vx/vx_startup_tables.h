// Start-up tables of the Vesper Excitement collection: the snapshot of its twelve built-in rows, the
// object role tables of ten effects and the three plant species of the L-system forest.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

struct vxBuiltinRow {
  std::string_view ID, Name, Wave;
  std::string_view sim;  // the simulation type its constructor makes
};
// The collection's built-in rows, taken before any effect registers itself.
std::span<const vxBuiltinRow> vxBuiltinSnapshot();

// Object categories as the collection classifies room objects.
enum vxCategory : int {
  vxScreen = 1, vxLamp, vxPlant, vxPicture, vxMirror, vxWindow, vxDoor, vxSeat, vxCabinet, vxShelf, vxTable,
  vxVessel, vxClock, vxCurtain, vxFireplace, vxSpeaker,
};

// The role an effect gives an object of this category; nullopt when the effect has no table or the
// category has no role there (the effect's default applies). Ferrofluid gives any unlisted category
// role 3 when the object is metal and 0 otherwise.
std::optional<int> vxObjectRole(std::string_view effectID, int category, bool metal);
// The effects that have a role table, in table order.
std::span<const std::string_view> vxRoleTableEffects();

struct vxLSpecies {
  std::string axiom;
  std::map<char, std::vector<std::pair<std::string, double>>> rules;  // successors with probabilities
  int iterations = 0;
  double angle = 0, jitter = 0;  // degrees
  double decay = 1;              // segment length factor per branch depth
};
std::span<const vxLSpecies> vxForestSpecies();

}  // namespace lw
