#include "show/timeline/scene_deletion.h"

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/log.h"
#include "base/task.h"
#include "project/project_json.h"
#include "render/player.h"

namespace lw {

namespace fs = std::filesystem;

bool ScenesDelArm::armed() const {
  std::lock_guard lk(mu);
  return armAt != Clock::TimePoint{} && clock_.now() - armAt <= std::chrono::seconds(60);
}

void ScenesDelArm::arm() {
  std::lock_guard lk(mu);
  armAt = clock_.now();
}

void ScenesDelArm::disarm() {
  std::lock_guard lk(mu);
  armAt = {};
}

Result<std::pair<std::string, std::size_t>> scenesBackupJSON(const Project& p) {
  auto text = encodeScenes(p.scenes, 1);
  if (!text) return fail(text.error());
  return std::pair{std::move(*text), p.sceneCount()};
}

SceneDeletion deleteScenesSafely(Project& p, const std::function<Status(const std::string&)>& writeCopy,
                                 const std::function<Status()>& afterClear) {
  if (p.sceneCount() == 0) return {};
  auto copy = scenesBackupJSON(p);
  Status wrote = copy ? writeCopy(copy->first) : Status(fail(copy.error()));
  if (!wrote) return {0, false, fail(errorf("safety copy: %w", wrote.error()))};
  const std::size_t n = p.sceneCount();
  p.scenes = std::vector<Scene>{};
  if (Status after = afterClear(); !after) return {n, true, fail(errorf("project save: %w", after.error()))};
  return {n, true, {}};
}

fs::path scenesCopyPath(const fs::path& dataDir, const fs::path& projectPath, const LocalTime& t) {
  return dataDir / "native-maps" /
         format("%s.scenes-deleted-%s.json", projectPath.stem().string(),
                format("%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second));
}

void deleteAllScenes(Player& pl, ScenesDelArm& arm, const std::string& runningJob, const fs::path& projectPath,
                     const fs::path& dataDir, const LocalTime& now) {
  runGuarded("delete all scenes", [&] {
    std::size_t n = 0;
    {
      std::lock_guard lk(pl.mu);
      if (!pl.P) return;
      n = pl.P->sceneCount();
    }
    if (n == 0) return;
    if (!runningJob.empty()) {
      logf("Delete all scenes: wait for the current job (%s) to finish first, then tap it again.", runningJob);
      return;
    }
    if (!arm.armed()) {
      arm.arm();
      logf("Delete all scenes: %d scenes. Tap the button again within a minute to delete them - a dated copy is "
           "written first, and if that copy fails nothing is deleted.",
           n);
      return;
    }
    arm.disarm();
    const fs::path copyPath = scenesCopyPath(dataDir, projectPath, now);
    SceneDeletion d;
    {
      std::lock_guard lk(pl.mu);
      if (!pl.P) return;
      d = deleteScenesSafely(
          *pl.P,
          [&](const std::string& text) -> Status {
            std::error_code ec;
            fs::create_directories(copyPath.parent_path(), ec);
            if (ec) return fail(ec.message());
            return writeFileAtomic(copyPath, text);
          },
          [&]() -> Status {
            pl.idx = 0;
            pl.pinned = false;
            pl.projectEditedLocked();
            if (pl.R) pl.R->invalidate();
            return pl.P->save(projectPath);
          });
    }
    if (d.err && d.cleared) {
      logf("Deleted all %d scenes. A copy is kept at %s - ask and they can be put back.", d.count, copyPath.string());
    } else if (d.cleared) {
      logf("ERROR Delete all scenes: %d scenes were removed but the project did not save (%v). The dated copy at %s "
           "has them all - restart the app to get them back.",
           d.count, d.err.error().message(), copyPath.string());
    } else {
      logf("Delete all scenes refused: the dated safety copy would not write (%v). Your scenes are untouched - "
           "nothing was deleted. Check the disk has room and try again.",
           d.err.error().message());
    }
  });
}

}  // namespace lw
