// Fresh reset of the rig (the project keeps its scenes, playlist and output but loses its map, surfaces
// and calibration side files, all archived under one time stamp and rolled back on any failure) and the
// recovery of the newest archived setup.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/error.h"
#include "project/project.h"

namespace lw {

class App;
class Player;

// Seams of the fresh reset; empty members take the real ones (archiveRename, the system clock).
struct RigResetSeams {
  std::function<Status(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<std::chrono::system_clock::time_point()> now;
};

// Performs the fresh reset for the camera workflow holding the token (epoch, ticket); true when the
// project on disk and the live project have been reset.
bool archiveRigStateToken(App& app, const std::filesystem::path& path, const Project* project, std::uint64_t epoch,
                          std::uint64_t ticket, const Player* player, const RigResetSeams& seams = {});

// The control window's "recover previous setup" command: offers the newest readable archive, then
// restores it.
void recoverArchivedSetup(App& app);

// Restores calibration files, outlines and scenes from the archive at `archive` (a file of the current
// project), the current setup backed up first, the fit marked unverified and the show paused.
Status rigRestoreArchive(App& app, const std::filesystem::path& archive, const Project& archived);

}  // namespace lw
