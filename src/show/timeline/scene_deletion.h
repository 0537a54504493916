// "Delete all" scenes: two taps within a minute, never while another long job runs, and always a dated
// copy of the whole scene list first; when the copy cannot be written nothing is deleted.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "project/project.h"

namespace lw {

class Player;

// The arming clock: armed from the first tap for 60 seconds (inclusive).
class ScenesDelArm {
 public:
  explicit ScenesDelArm(Clock& clock = realClock()) : clock_(clock) {}
  bool armed() const;
  void arm();
  void disarm();

 private:
  Clock& clock_;
  mutable std::mutex mu;       // scenesDelMu
  Clock::TimePoint armAt{};    // guarded by mu; zero: not armed
};

// The scene list as the project file encodes it (one-space indent) and the number of scenes.
Result<std::pair<std::string, std::size_t>> scenesBackupJSON(const Project& p);

struct SceneDeletion {
  std::size_t count = 0;
  bool cleared = false;
  Status err;
};
// Writes the copy, then empties the scene list and runs afterClear. The caller holds the player's mutex.
SceneDeletion deleteScenesSafely(Project& p, const std::function<Status(const std::string&)>& writeCopy,
                                 const std::function<Status()>& afterClear);

// The dated copy's path: <data>/native-maps/<project base>.scenes-deleted-YYYYMMDD-HHMMSS.json.
std::filesystem::path scenesCopyPath(const std::filesystem::path& dataDir, const std::filesystem::path& projectPath,
                                     const LocalTime& now);

// The button's command (a background task): arms on the first tap, deletes on the second within a minute,
// saving the project to projectPath. runningJob is the control window's running job ("" for none).
void deleteAllScenes(Player& pl, ScenesDelArm& arm, const std::string& runningJob,
                     const std::filesystem::path& projectPath, const std::filesystem::path& dataDir,
                     const LocalTime& now);

}  // namespace lw
