// Writes the MCP server entry for a local AI assistant (a background task at start-up).
#pragma once

namespace lw {

// Stand-in until the assistant integration exists: writes nothing (no file outside the data folder is
// touched).
void ensureAntigravityMCP();

}  // namespace lw
