#include "control/mcp_entry.h"

namespace lw {

void ensureAntigravityMCP() {}

}  // namespace lw
