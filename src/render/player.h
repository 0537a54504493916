// The player and its renderer as the project layer uses them: the open project behind the player's mutex,
// scene selection, pause, the generation counters, and the renderer's plan invalidation. A minimal first
// form; frame rendering, presentation and the projector window come with the renderer itself.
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
#include "render/scene_preview.h"

namespace lw {

class Renderer {
 public:
  Renderer(std::shared_ptr<Project> project, std::filesystem::path contentDir);

  // Drops learned state and marks every cached surface plan out of date.
  void invalidate();
  std::uint64_t planGeneration() const { return planGen_.load(); }

  // The current project's content folder (pictures and videos).
  const std::filesystem::path& ContentDir() const { return contentDir_; }

  std::string StudioProjectPath;  // guarded by the player's mutex
  std::atomic<std::uint64_t> physPreviewGen{0};
  std::atomic<std::uint64_t> scenePreviewGen{0};

  // Shows the map as the scene preview of owner (clearing the physics preview), or clears the scene preview
  // when the map is empty; bumps scenePreviewGen and returns the lease for the new generation.
  scenePreviewLease SetScenePreviewLeased(const std::string& owner, std::map<std::string, Assign> assigns);
  // Sets the physics preview (an empty assignment clears it); one that names an effect clears the scene
  // preview. Bumps physPreviewGen.
  void SetPhysPreview(const Assign& assign);

  std::mutex spatialOutputMu;  // the preview lock; taken inside the player's mutex
  ScenePreview scenePreview;   // guarded by spatialOutputMu
  Assign physPreview;          // guarded by spatialOutputMu
  const std::uint64_t serial = nextRendererSerial();

 private:
  std::shared_ptr<Project> project_;
  std::filesystem::path contentDir_;
  std::atomic<std::uint64_t> planGen_{0};
};

struct PlayerState {
  std::size_t index = 0;
  bool paused = false;
  bool blackout = false;
  bool pinned = false;
};

class Player {
 public:
  // Fields below are guarded by mu.
  std::mutex mu;
  std::shared_ptr<Project> P;
  std::unique_ptr<Renderer> R;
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
