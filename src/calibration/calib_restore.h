// Restoring a project's mapping when it opens: a calibration carried over from the previous map (installed
// only when the user confirms it), else the saved calibration file unless it does not fit the present
// camera or projector (then the last verified-good copy), else the hand-set four-corner map, else the
// blank map of a cleared calibration. Also the shared helpers: why a calibration does not fit the rig,
// installing a calibration into a map, the last-good fallback, and the hand-corner file. Every refusal is
// a log line; no failure stops the project load.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calib_file.h"
#include "project/project.h"

namespace lw {

// The present set-up a saved calibration is compared with.
struct CalibRig {
  std::string camera;    // the settings' camera entry
  std::string activeID;  // the stable identity of the camera in use
  std::map<std::string, std::string> aliases;
  // The latest camera frame's width and height (0, 0 before a frame); each call reads it on its own.
  std::function<Size2()> liveFrame;
  Size2 frameSize() const { return liveFrame ? liveFrame() : Size2{0, 0}; }
};

// What the restore needs of the application. Empty slots do nothing (the question answers No).
struct CalibEnv {
  CalibRig rig;
  std::function<bool(const std::string& title, const std::string& text)> yesNoDestructive;
  std::function<void()> freshnessAfterCarry;  // starts the freshness check of a confirmed carry
  std::function<void(Project& p, const std::filesystem::path& path)> loadSurfaceCal;
  std::function<void(const std::string& pose)> setPosePending;  // the 256-byte pose, pose check pending
  std::function<void(const std::string& note)> setLastGoodNote;
};

// Why a saved calibration must not be used on this rig, or "" when it fits (or there is no record).
std::string calibRefuseWhy(const calibFileV2* f, const CalibRig& rig, std::int64_t projW, std::int64_t projH);

// Installs a calibration into the project's map: mode "camera", the pairs, analytic reference, lens terms
// and warp switches of the record (lens terms 0 without one), every surface's own calibration dropped.
void applyCalibEnv(Project& p, const calibFileV2* f, const std::vector<Pair>& pairs, const CalibEnv& env);

// Loads the last verified-good copy in place of a refused or unreadable newest calibration; true when it
// was installed. The newest file is never changed.
bool tryLastGood(Project& p, const std::filesystem::path& path, const std::string& reason, const CalibEnv& env);

struct HandCorners {
  std::array<Point, 4> c{}, src{};
};
// The object form {"c": [...], "src": [...]} or the older bare array of the four handles; refused when
// the handles are all zero.
std::optional<HandCorners> loadCornersFile(std::string_view bytes);

// Runs once per project load on the GUI thread, before the project is bound to the player.
void applyOverlay(Project& p, const std::filesystem::path& path, const CalibEnv& env);

}  // namespace lw
