// STAND-IN for the local control socket, its command-line client and the MCP server: only what start-up
// needs until the real subsystem lands. Nothing here listens or connects.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"

namespace lw {

// When an argument is -ctl/--ctl or begins -ctl=/--ctl=, handles the run and returns true.
bool handleCtlFlags(const std::vector<std::string>& args);

// Serves one MCP session on the given streams; an error when the session failed.
Status ctlMCPServeSession(std::FILE* in, std::FILE* out);

// Starts the control socket in the background.
void ctlStart();

// The token saved in the data folder for command-line and MCP use ("" when none).
std::string readPersistedCtlToken(const std::string& dataFolder);

// Records that this process wrote a persisted token file; only such files are deleted at exit, so a
// second instance never deletes the files of the one already running.
void notePersistedTokenWritten(const std::string& path);
// Deletes the persisted token files of the data folder that this process wrote; errors are ignored.
void cleanupPersistedToken(const std::string& dataFolder);

}  // namespace lw
