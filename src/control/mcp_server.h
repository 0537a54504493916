// The MCP server on standard input and output: newline-delimited JSON-RPC 2.0 offering the 16 control
// commands as tools and forwarding every tool call to the running copy's control socket.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "base/error.h"
#include "base/task.h"

namespace lw {

// Reaches the running instance: (context, command, scene index or 0, mode) -> reply body or error.
using CtlForwardFn =
    std::function<Result<std::string>(const CancelToken&, const std::string&, long long, const std::string&)>;

// Runs one session until the input ends; no error at a clean end, else the reason.
Status ctlMCPServeSession(std::FILE* in, std::FILE* out, CtlForwardFn forward);
// The session with the forward function of the program: the local client and the persisted token.
Status ctlMCPServeSession(std::FILE* in, std::FILE* out);

std::string ctlMCPNegotiatedVersion(const std::string& requested);
bool ctlMCPToolKnown(const std::string& name);
// The key of a raw id ("n:..." or "s:..."), or nothing when the id is not valid.
std::optional<std::string> ctlMCPID(const std::string& raw);

}  // namespace lw
