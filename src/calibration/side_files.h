// The calibration side files of a project: where they live (the data folder's "native-maps" folder, named
// after the project file's base name without its extension), the key a snapshot stores each one under,
// putting one back to a saved state, and the per-surface calibration file's format.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "project/project.h"

namespace lw {

// <data>/native-maps/<base><ending>; pure, touches no file. Two projects with the same base name in
// different folders share their side files.
std::filesystem::path sideFilePath(const std::filesystem::path& projectPath, std::string_view ending);
std::filesystem::path calibPath(const std::filesystem::path& projectPath);        // .calib.json
std::filesystem::path surfCalPath(const std::filesystem::path& projectPath);      // .surfcal.json
std::filesystem::path carryPath(const std::filesystem::path& projectPath);        // .carry.json
std::filesystem::path carryScanPath(const std::filesystem::path& projectPath);    // .carry-scan.json
std::filesystem::path surfCalStatsPath(const std::filesystem::path& projectPath); // .surfcal-stats.json
std::filesystem::path surfCalCandPath(const std::filesystem::path& projectPath);  // .surfcal-candidates.json
std::filesystem::path overlayPath(const std::filesystem::path& projectPath);      // .corners.json
std::filesystem::path zeziCalPath(const std::filesystem::path& projectPath);      // .opuscal.json
// The last verified-good copy of the calibration file, and the snapshot of the whole mapping beside it.
std::filesystem::path lastGoodPath(const std::filesystem::path& projectPath);       // .calib.json.lastgood
std::filesystem::path lastGoodStatePath(const std::filesystem::path& projectPath);  // ... .lastgood.state
std::filesystem::path dirOf(const std::filesystem::path& path);

// The five mapping state files, in this order: corners, per-surface calibration, its statistics, its
// candidates, the calibration file.
std::vector<std::filesystem::path> calibrationStateFiles(const std::filesystem::path& projectPath);

// The side file's name with the project's base name cut from its front: ".calib.json" for the calibration
// file of any project. Keys hold no folder and no project name.
std::string setupSnapKey(const std::filesystem::path& projectPath, const std::filesystem::path& filePath);

// Puts a side file back to a state saved before a change: the bytes written atomically when it existed,
// else the file removed (an already missing file counts as success).
Status restoreFile(const std::filesystem::path& path, std::string_view bytes, bool existed);

// The per-surface calibration file.
struct surfCalFile {
  std::int64_t Version = 0;
  std::string Cam;
  Size2 CamRes{}, ProjRes{};
  std::string CamID;
  std::map<std::string, std::vector<Pair>> Surfaces;
};

struct SurfCalRead {
  std::map<std::string, std::vector<Pair>> surfaces;
  std::optional<surfCalFile> record;  // none for the older bare object of surface id to pairs
};
Result<SurfCalRead> parseSurfCal(std::string_view bytes);
// Compact JSON, keys in the record's order.
Result<std::string> encodeSurfCal(const surfCalFile& f);

}  // namespace lw
