// The command-line control client: a second start of the program with a control option sends one command
// to the running copy's control socket, prints the answer and ends. The MCP server forwards its tool calls
// through the same exchange.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/task.h"

namespace lw {

// "http://127.0.0.1:<control port>".
std::string ctlEndpoint();

// One exchange with the control socket: the reply body of a 200 answer, else an error with the printed text.
Result<std::string> ctlCallLocalContext(const CancelToken& ctx, const std::string& endpoint, const std::string& token,
                                        const std::string& command, long long scene, const std::string& mode);
Result<std::string> ctlCallLocal(const std::string& endpoint, const std::string& token, const std::string& command,
                                 long long scene, const std::string& mode);

// Prints one result line to out.
void ctlPrintResult(std::FILE* out, const Result<std::string>& r);

// When the arguments ask for control, sends the command, prints the result to out and returns true.
bool handleCtlFlags(const std::vector<std::string>& args, std::FILE* out = stdout);

}  // namespace lw
