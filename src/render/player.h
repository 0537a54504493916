// The player as the project layer uses it: the open project behind the player's mutex, its renderer,
// scene selection, pause and the generation counters. A first form; frame composition, presentation and
// the projector window come later.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "project/project.h"
#include "render/renderer.h"

namespace lw {

struct PlayerState {
  std::size_t index = 0;
  bool paused = false;
  bool blackout = false;
  bool pinned = false;
};

class Player : public std::enable_shared_from_this<Player> {
 public:
  // Fields below are guarded by mu.
  std::mutex mu;
  std::shared_ptr<Project> P;
  std::shared_ptr<Renderer> R;
  std::size_t idx = 0;  // current scene
  bool paused = false;
  bool blackout = false;
  bool exportOwned = false;
  bool calibrationPaused = false;
  bool pumpkinAutoDark = false;
  bool pinned = false;
  bool pinnedByCue = false;
  bool safeMode = false;
  bool beatAdvance = false;
  std::uint64_t controlGen = 0;
  std::uint64_t playGen = 0;
  std::function<void(const std::vector<std::string>&)> fxRan;  // effect-shown callback

  // Swaps over to another project (new renderer, first scene); takes mu.
  void SetProject(std::shared_ptr<Project> p, const std::filesystem::path& contentDir);
  // Pauses or resumes the show; takes mu.
  void SetPaused(bool on);
  // Current scene index and flags; takes mu.
  PlayerState State();
  // Moves to the scene at index, wrapping at either end, and restarts its time; takes mu.
  void Select(std::int64_t index);
};

// A new player with its own renderer; paused (for the calibration) while a calibration runs.
std::shared_ptr<Player> newPlayer(std::shared_ptr<Project> p, const std::filesystem::path& contentDir);

// Slot filled at start-up by the calibration flows: whether a calibration is running now.
void setCalibrationRunningProbe(std::function<bool()> probe);

// Switches the player's live project to the uncalibrated map until the program exits; the project on disk
// and the calibration side files are untouched. The caller holds the player's lock.
void deactivateMappingInMemory(Player& pl);

}  // namespace lw
