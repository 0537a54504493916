// Calibration state the project layer touches: the process-wide mapping and calibration-owner locks, and
// the calibration side files of a project in the data folder's "native-maps" folder. The least form the
// project layer needs; the calibration engines build on it.
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

namespace lw {

// Held by every change of a project's mapping and calibration.
std::mutex& mappingLock();
// Takes the mapping lock without waiting; true when taken (the caller then releases it).
bool calibStateAdmit();
// The lock under which calibration-owned results are committed.
std::mutex& calibrationOwnerLock();
// True while a calibration flow is marked active or a measuring flow runs.
bool calibrationActive();
void setCalibrationActive(bool on);

// <dataDir>/native-maps/<project base name> + suffix, for the data folder of this process.
std::filesystem::path calibPath(const std::filesystem::path& projectPath);        // .calib.json
std::filesystem::path surfCalPath(const std::filesystem::path& projectPath);      // .surfcal.json
std::filesystem::path surfCalStatsPath(const std::filesystem::path& projectPath); // .surfcal-stats.json
std::filesystem::path surfCalCandPath(const std::filesystem::path& projectPath);  // .surfcal-candidates.json
std::filesystem::path overlayPath(const std::filesystem::path& projectPath);      // .corners.json
std::filesystem::path zeziCalPath(const std::filesystem::path& projectPath);      // .opuscal.json

// The corner-map, surface calibration, surface check statistics, surface candidates and calibration files.
std::vector<std::filesystem::path> calibrationStateFiles(const std::filesystem::path& projectPath);

}  // namespace lw
