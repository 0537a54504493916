// The run's control token: made once per GUI run, compared in constant time, kept sealed for the current
// user in the data folder while the listening copy runs, and optionally kept across launches.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

// 16 random bytes as 32 lower-case hex digits; empty when the random source fails.
std::string ctlTokenNew();
// The saved token when not empty, else a new one.
std::string ctlTokenPick(std::string_view saved);
// False when either is empty; otherwise a constant-time comparison (different lengths never match).
bool ctlTokenOk(std::string_view expected, std::string_view presented);

// "dpapi:" + base64 of the sealed token; empty when sealing fails (an empty token included).
std::string ctlSavedTokenEncode(std::string_view token);
// A "dpapi:" value opened (empty on any failure); any other value unchanged.
std::string ctlSavedTokenDecode(std::string_view saved);

// Writes the sealed token to the data folder's token file and removes the older token files.
Status ctlPersistToken(const std::filesystem::path& dataFolder, std::string_view token);
// The token from the data folder's token file; empty when missing, too large or unreadable.
std::string ctlLoadToken(const std::filesystem::path& dataFolder);
// The token for the command-line client and the MCP server (dataDir()'s token file).
std::string readPersistedCtlToken();

// Removes the token files of the data folder, but only when this process wrote the token file there (the
// copy whose control socket listens); a second copy never deletes the files of the copy that listens.
void cleanupPersistedToken(const std::string& dataFolder);

// The run's token, set once at start by the control socket; empty when there is none.
std::string ctlRunToken();
void ctlSetRunToken(std::string token);

}  // namespace lw
