// The saved reach-test captures in the data folder's "reach-diags" folder.
#pragma once

#include <filesystem>
#include <vector>

namespace lw {

// The newest "reach-*-dark.png" (by name, descending byte order) whose "-white.png" twin exists, as
// {dark, white}; empty when there is none.
std::vector<std::filesystem::path> newestReachCapturePair(const std::filesystem::path& dataDir);

}  // namespace lw
