// Adding one effect to the show as a scene of its own: the effect pages' "add as scene" and the preset
// favourites put the same assignment on every shown, non-occluding surface under a scene id and name that
// collide with nothing, and save the project at once.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/error.h"
#include "project/project.h"

namespace lw {

class Player;

// One copy of the assignment per surface that is shown and not an occluder, keyed by surface id.
std::map<std::string, Assign> effectTargetAssigns(const Project& p, const Assign& assign);

// Appends a scene with id family + "-" + effectID (then "-2", "-3", ... while taken) and the given name (then
// " #2", " #3", ...), and saves the project to projectPath under the player's lock. A failed save removes
// the scene again and returns the save's error.
Result<Scene> appendUniqueEffectScene(Player* pl, const std::filesystem::path& projectPath, std::string_view family,
                                      std::string_view effectID, std::string_view name, const Assign& assign);

}  // namespace lw
