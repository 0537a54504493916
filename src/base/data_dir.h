// The data folder that holds settings, the log, protected keys and project side files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/error.h"

namespace lw {

// Looks up an environment variable; the empty text when unset.
using EnvLookup = std::function<std::string(const char* name)>;
std::string envOrEmpty(const char* name);

// The data folder, fixed on first use and created (0700) when missing: $LOCALAPPDATA/Lumaweave when that
// variable is set and non-empty, else $XDG_DATA_HOME/Lumaweave, else ~/.local/share/Lumaweave, else the
// executable's folder.
std::filesystem::path dataDir();

// The choice dataDir() makes, without creating anything.
std::filesystem::path chooseDataDir(const EnvLookup& env, const std::filesystem::path& exeDir);

// The user's home folder ($HOME, else the password database); empty when unknown.
std::filesystem::path homeDir(const EnvLookup& env = envOrEmpty);

// The folder holding the running executable.
std::filesystem::path executableDir();

// Creates dir and any missing parents with mode 0700; an existing folder is left as it is.
Status makePrivateDirs(const std::filesystem::path& dir);

// Tests only: makes dataDir() return dir (created when missing); an empty path forgets the override
// and the cached choice, so the next call resolves from the environment again.
void setDataDirForTest(const std::filesystem::path& dir);

}  // namespace lw
