// The last-good state snapshot of a project (<calib>.lastgood.state): the map configuration, the scan
// reference, the bytes of the five mapping state files and the camera the mapping was measured with; and
// "Revert good", which puts the whole mapping back from it (or from the last-good copy alone) after
// checking it still fits the camera and projector, saving the state it replaces as a recovery copy
// (".before-revert") and rolling files and project back when a step fails.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "calibration/calib_file.h"
#include "calibration/calib_restore.h"
#include "project/project.h"

namespace lw {

class Player;

struct lastGoodState {
  std::int64_t Version = 0;  // 1; any other value makes the snapshot invalid
  MapCfg Map;
  std::optional<ScanRef> Scan;
  std::map<std::string, Base64Bytes> Files;  // keyed by setupSnapKey; only files that existed
  std::string Cam, CamID;
  Size2 CamRes{};
};

Result<std::string> encodeLastGoodState(const lastGoodState& s);
Result<lastGoodState> decodeLastGoodState(std::string_view bytes);
// Version 1, a map not flagged bad, and usable pairs.
bool usableLastGoodState(const lastGoodState& s);
Status writeLastGoodState(const std::filesystem::path& projectPath, const lastGoodState& s);

// Snapshot of the player's current mapping written as the project's state file; "BAD map cannot replace
// last good" for a map flagged bad. The caller must not hold the player's mutex.
Status saveLastGoodState(Player& pl, const std::filesystem::path& projectPath, const CalibRig& rig);

// What the revert needs of the application; empty slots are noted beside each.
struct RevertEnv {
  CalibEnv cal;
  std::filesystem::path projectPath;
  std::shared_ptr<Player> player;
  std::function<std::string()> runningJob;  // the control window's running-job label (empty slot: idle)
  std::function<bool()> claimCamera;        // the camera job "revert last good" (empty slot: granted)
  std::function<void()> releaseCamera;
  std::function<Status(const ScanRef&)> loadScan;  // empty slot: the scan loads
  // The dense map's result file and table (empty slot: not available in this build).
  std::function<Status(const ZeziRef&)> zeziResult, zeziTable;
  std::function<void()> zeziRenderReset;
  // The atomic writer the restore uses (empty: writeFileAtomic); tests inject failures through it.
  std::function<Status(const std::filesystem::path&, std::string_view)> writeFile;
};

// The "Revert good" command. Runs on a background task; only tries the calibration-state lock.
void revertLastGood(const RevertEnv& env);

inline constexpr const char* kRevertedNote =
    "Last GOOD calibration restored. Current physical alignment is unverified until checked.";

}  // namespace lw
