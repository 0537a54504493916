// The file side of a fresh reset and of recovering an archived setup: time stamps, moving items aside
// under one stamp and moving them back, the reset project, the readable archives of a project, and putting
// archived side files back with the current ones kept as copies.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "project/project.h"

namespace lw {

// Local time as "YYYYMMDD-HHMMSS.nnnnnnnnn" (nine fraction digits, zeros kept).
std::string rigArchiveStamp(std::chrono::system_clock::time_point t);

inline constexpr std::string_view kRigArchiveInfix = ".rigarchive-";

// path + suffix, as a path.
std::filesystem::path withSuffix(const std::filesystem::path& path, std::string_view suffix);

// The reset form of a project copy: a fresh identity map keeping only projRes, no surfaces, and the
// measurement-derived records removed; name, notes, scenes, playlist, output and the rest stay.
void resetRigProject(Project& p);

// P + ".rigarchive-*" files that read and decode as a project with a camera map of at least four pairs
// or a scan reference, newest stamp first.
std::vector<std::filesystem::path> rigArchivedSetupCandidates(const std::filesystem::path& projectPath);

// A side file's content; nullopt when the file does not exist.
struct SideFileContent {
  std::filesystem::path path;
  std::optional<std::string> content;
};

// Reads a file that may be missing (nullopt); other read errors are returned.
Result<std::optional<std::string>> readOptionalFile(const std::filesystem::path& path);

// Writes each content atomically, or removes the file when the content is absent (already missing is
// fine); stops at the first failure.
Status applySideFiles(const std::vector<SideFileContent>& files);

}  // namespace lw
