// API keys and tokens kept between runs, each sealed for the current user in its own file in the data
// folder ("<name>-key.bin").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

// Seal and open bytes for the current user. Empty input fails with "empty input"; a failure of the
// secret store is wrapped as "DPAPI failed: <cause>" (errorIs still finds the store's sentinels).
Result<std::string> dpapiProtect(std::string_view plain);
Result<std::string> dpapiUnprotect(std::string_view blob);

// dataDir() / (name + "-key.bin").
std::filesystem::path keyPath(std::string_view name);

// Stores the trimmed key sealed (0600, no earlier copy left behind); an empty or all-blank key removes
// the key file and its .bak and .tmp companions.
Status dpapiSaveKey(std::string_view name, std::string_view key);

// The saved key, or the empty text when there is none or it cannot be opened. A key file that is
// damaged or was sealed for another user is deleted with a log line; one that cannot be opened just
// now (for example the master key is unreadable) is kept.
std::string dpapiLoadKey(std::string_view name);

// The saved OpenRouter key in its normal form.
std::string orLoadKey();
// Normal form of a pasted key: trimmed, one leading "Bearer " dropped, only the printable ASCII
// characters other than quotes kept.
std::string orCleanKey(std::string_view key);

}  // namespace lw
