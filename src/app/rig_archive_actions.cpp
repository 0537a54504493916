#include "app/rig_archive_actions.h"

#include <system_error>

#include "app/app.h"
#include "base/atomic_file.h"
#include "base/format.h"
#include "base/log.h"
#include "platform/dialogs.h"
#include "calibration/calibration_state.h"
#include "calibration/side_files.h"
#include "calibration/vc/vc_run_folder.h"
#include "camera/camera_command.h"
#include "project/project_json.h"
#include "project/project_store.h"
#include "project/rig_archive.h"
#include "ui/archive_rename.h"

namespace lw {

namespace fs = std::filesystem;
using SysClock = std::chrono::system_clock;

namespace {

struct ArchiveMove {
  fs::path from, to;
};

// The steps of one fresh reset after it is armed: every return that is not a committed success rolls back.
class FreshReset {
 public:
  FreshReset(std::uint64_t epoch, std::uint64_t ticket, const RigResetSeams& seams)
      : epoch_(epoch), ticket_(ticket), seams_(seams) {}
  ~FreshReset() {
    if (armed_ && !committed_) rollback();
  }

  void arm(fs::path backup, fs::path runDir, std::string stamp) {
    backup_ = std::move(backup);
    runDir_ = std::move(runDir);
    stamp_ = std::move(stamp);
    armed_ = true;
  }

  // Runs one step that changes the disk under the calibration-owner lock, while the token is current.
  Status stage(const std::string& name, const std::function<Status()>& step) {
    std::lock_guard lk(calibrationOwnerLock());
    if (!cameraCommandCurrent(epoch_, ticket_)) return fail(format("cancelled before %s", name));
    return step();
  }

  Status rename(const fs::path& from, const fs::path& to) {
    return seams_.rename ? seams_.rename(from, to) : archiveRename(from, to);
  }

  std::vector<ArchiveMove> moves;
  bool preferencesWritten = false;
  void commit() { committed_ = true; }

 private:
  void rollback() {
    std::error_code ec;
    if (preferencesWritten) {
      const fs::path aside = withSuffix(runDir_, ".failed-reset-" + stamp_);
      fs::rename(runDir_, aside, ec);
      if (ec) {
        logf("Archive rollback: new preferences retained at %s; original directory cannot yet restore: %v",
             runDir_.string(), ec.message());
      }
    }
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
      fs::rename(it->to, it->from, ec);
      if (ec) {
        logf("Archive rollback incomplete: %s remains at %s (%v)", it->from.string(), it->to.string(), ec.message());
      }
    }
    logf("Fresh reset stopped. Live project was not reset; backup, if created, is %s. Sidecar rollback attempted for "
         "%d moves; any failure paths logged above.",
         backup_.string(), moves.size());
  }

  std::uint64_t epoch_, ticket_;
  const RigResetSeams& seams_;
  fs::path backup_, runDir_;
  std::string stamp_;
  bool armed_ = false;
  bool committed_ = false;
};

constexpr int kArchiveIndent = 2;

}  // namespace

bool archiveRigStateToken(App& app, const fs::path& path, const Project* project, std::uint64_t epoch,
                          std::uint64_t ticket, const Player* player, const RigResetSeams& seams) {
  if (!cameraCommandCurrent(epoch, ticket)) return false;
  std::lock_guard studio(app.studioContextMu);
  std::lock_guard mapping(mappingLock());
  if (!cameraCommandCurrent(epoch, ticket)) return false;
  const std::shared_ptr<Player> shown = app.pl.load();
  if (player == nullptr || player != shown.get()) return false;
  const fs::path current = app.current().Path;
  if (current.empty() || current != path) return false;
  Player& pl = *shown;
  std::lock_guard plk(pl.mu);
  if (project == nullptr || project != pl.P.get()) return false;
  Project& live = *pl.P;

  auto before = encodeProject(live, kArchiveIndent);
  if (!before) return false;
  auto resetCopy = decodeProject(*before);
  if (!resetCopy) return false;
  // The backup holds what the project file holds: while the map is switched off for this run, that is the
  // stashed calibration, not the session's identity map, which would otherwise be lost with the reset.
  Result<std::string> backupBytes = before;
  if (std::optional<Project> onDisk = authoritativeForSave(live)) {
    backupBytes = encodeProject(*onDisk, kArchiveIndent);
    if (!backupBytes) return false;
  }

  const std::string stamp = rigArchiveStamp(seams.now ? seams.now() : SysClock::now());
  const std::string suffix = std::string(kRigArchiveInfix) + stamp;
  const fs::path backup = withSuffix(path, suffix);
  const fs::path runDir = vcVespercalDir(path);
  std::error_code ec;
  if (fs::exists(runDir / "camera_restore.json", ec)) return false;
  auto adv = vcLoadAdvanced(path);
  if (!adv) return false;
  adv->clear("printed_board");
  adv->clear("wall_distance_m");

  FreshReset reset(epoch, ticket, seams);
  reset.arm(backup, runDir, stamp);

  if (!reset.stage("backup", [&] { return writeFileAtomic(backup, *backupBytes); })) return false;

  const fs::path items[] = {runDir,           calibPath(path),        surfCalPath(path),    overlayPath(path),
                            zeziCalPath(path), surfCalStatsPath(path), surfCalCandPath(path)};
  for (const fs::path& item : items) {
    fs::file_status st = fs::symlink_status(item, ec);
    if (ec && !fs::exists(st)) {
      if (ec == std::errc::no_such_file_or_directory) continue;
      return false;
    }
    if (!fs::exists(st)) continue;
    const fs::path to = withSuffix(item, suffix);
    Status moved = reset.stage("rename:" + item.string(), [&] { return reset.rename(item, to); });
    if (!moved) {
      logf("Archive stopped at %s: %v. Earlier moves will be rolled back.", item.string(), moved.error());
      return false;
    }
    reset.moves.push_back({item, to});
  }

  if (!reset.moves.empty() && reset.moves.front().from == runDir) {
    Status prefs = reset.stage("preferences", [&] {
      reset.preferencesWritten = true;
      return vcSaveAdvanced(path, *adv);
    });
    if (!prefs) return false;
  }

  resetRigProject(*resetCopy);

  Status saved = reset.stage("save-reset", [&]() -> Status {
    auto again = encodeProject(live, kArchiveIndent);
    if (!again || *again != *before) return fail("whole reset target changed");
    if (auto s = resetCopy->save(path); !s) return s;
    // The live record now has the reset map; a stash of its old map must not come back at the next save.
    dropDeactivationStash(live);
    live = *resetCopy;  // content only: the record keeps its identity
    if (pl.R) pl.R->invalidate();
    return {};
  });
  if (!saved) {
    logf("Fresh reset save stopped: %v. Live state unchanged.", saved.error());
    return false;
  }
  reset.commit();
  {
    VcPageState& page = vcTabGet();
    std::lock_guard lk(page.mu);
    page.run.clear();
  }
  logf("Fresh reset saved. %d sidecars archived; complete prior project at %s.", reset.moves.size(), backup.string());
  return true;
}

void recoverArchivedSetup(App& app) {
  const fs::path P = app.current().Path;
  const bool camJob = app.services.camJobRunning && app.services.camJobRunning();
  if (!app.pl.load() || P.empty() || camJob || calibrationActive()) {
    logf("Recover setup: stop measurement and wait for owner cleanup first.");
    return;
  }
  auto candidates = rigArchivedSetupCandidates(P);
  if (candidates.empty()) {
    app.inform("Recover previous setup", "No readable mapped project archive exists for this project. Nothing changed.");
    return;
  }
  const fs::path& a = candidates.front();
  auto bytes = readFileBytes(a);
  if (!bytes) return;
  auto archived = decodeProject(*bytes);
  if (!archived) return;
  const std::string stamp = a.string().substr(withSuffix(P, kRigArchiveInfix).string().size());
  const std::string text = format(
      "Restore the previous setup saved %s with %d outlines and %d scenes?\n\nThis restores calibration, outlines and "
      "scenes from this project's newest readable mapped archive, replacing the current setup. The CURRENT setup is "
      "backed up first. Fit is UNVERIFIED because the camera/projector may have moved. Output stays paused; review "
      "before pressing Play. Archive files are kept.\n\nRestore this setup?",
      stamp, archived->surfaceCount(), archived->sceneCount());
  if (!yesNoDestructive("Recover archived setup", text)) return;
  if (auto s = rigRestoreArchive(app, a, *archived); !s) app.inform("Recovery stopped", s.error().message());
}

Status rigRestoreArchive(App& app, const fs::path& archive, const Project& archivedIn) {
  const fs::path P = app.current().Path;
  const std::string prefix = withSuffix(P, kRigArchiveInfix).string();
  if (P.empty() || !archive.string().starts_with(prefix)) return fail("archive does not belong to current project");
  const std::shared_ptr<Player> shown = app.pl.load();
  if (!shown) return fail("no open project");
  if (!calibStateAdmit()) return fail("mapping change in progress");
  std::lock_guard mapping(mappingLock(), std::adopt_lock);
  Player& pl = *shown;
  std::lock_guard plk(pl.mu);
  if (!pl.P) return fail("no open project");
  Project& live = *pl.P;

  auto compact = encodeProject(live, -1);
  if (!compact) return fail(compact.error());
  if (auto s = writeFileAtomic(withSuffix(P, ".before-recovery-" + rigArchiveStamp(SysClock::now())), *compact); !s) {
    return s;
  }

  const std::string suffix = archive.string().substr(P.string().size());
  std::vector<fs::path> set = calibrationStateFiles(P);
  set.push_back(zeziCalPath(P));
  std::vector<SideFileContent> current, archived;
  for (const fs::path& f : set) {
    auto now = readOptionalFile(f);
    if (!now) return fail(now.error());
    auto old = readOptionalFile(withSuffix(f, suffix));
    if (!old) return fail(old.error());
    current.push_back({f, std::move(*now)});
    archived.push_back({f, std::move(*old)});
  }
  for (const SideFileContent& c : current) {
    if (!c.content) continue;
    if (auto s = writeFileAtomic(withSuffix(c.path, ".before-recovery-" + rigArchiveStamp(SysClock::now())), *c.content);
        !s) {
      return s;
    }
  }
  if (auto s = applySideFiles(archived); !s) {
    (void)applySideFiles(current);
    return s;
  }
  Project restored = archivedIn;
  restored.map.badCal = true;
  if (auto s = restored.save(P); !s) {
    (void)applySideFiles(current);
    return s;
  }

  dropDeactivationStash(live);
  live = restored;  // content only: the record keeps its identity
  pl.idx = 0;
  if (!pl.paused) ++pl.controlGen;
  pl.paused = true;
  ++pl.playGen;
  pl.pumpkinAutoDark = false;
  if (pl.R) pl.R->invalidate();
  logf("Recovered previous archived setup %s: %d outlines/%d scenes. Current setup backed up; fit UNVERIFIED, output "
       "paused. Review before Play.",
       archive.filename().string(), restored.surfaceCount(), restored.sceneCount());
  return {};
}

}  // namespace lw
