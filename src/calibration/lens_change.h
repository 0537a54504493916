// Switching the running map and the saved calibration file of the current project to new lens terms
// without a new calibration: both sets of camera points are re-expressed from their own convention into
// the new one, projector points stay, the renderer rebuilds its plans, and the previous calibration file
// is kept beside the new one with ".prev" appended. Saving the project afterwards is the caller's task.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "project/project.h"

namespace lw {

class Player;
class Renderer;

struct LensChange {
  double k1 = 0, k2 = 0;
  std::optional<double> aspect;  // stored as given, and only when k1 or k2 is not 0
  std::string appVersion;        // for a record made from a bare-array file
  std::int64_t now = 0;          // Unix seconds, likewise
};

// The caller holds the player's mutex (r may be null).
void kRetargetMapAndFileLocked(Project& p, Renderer* r, const std::filesystem::path& projectPath,
                               const LensChange& c);
// Takes the player's mutex for the whole change.
void kRetargetMapAndFile(Player& pl, const std::filesystem::path& projectPath, const LensChange& c);

}  // namespace lw
