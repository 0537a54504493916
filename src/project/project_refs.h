// Resolving the file names a project refers to (mask pictures, media, colour cubes, depth files). A project
// file may come from anywhere, so its references are only ever looked up inside the folders the program
// allows for it (the project's own folder, its content folder, the data folder).
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "base/error.h"

namespace lw {

// Refuses an empty name, a NUL, an absolute path (also "\\..." and drive forms like "C:") and any ".."
// part. Otherwise returns the first folder of roots (in order) that holds the name, else the name under
// the first folder. A name that leads out of its folder through a symbolic link is not taken from it.
Result<std::filesystem::path> resolveProjectRef(std::string_view ref, std::span<const std::filesystem::path> roots);

}  // namespace lw
