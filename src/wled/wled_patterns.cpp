#include "wled/wled_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const WledPatterns& wledPatterns() {
  static const WledPatterns* p = new WledPatterns{
      compiledPattern(R"((?i)(pass|psk|pin|secret|token|apikey|api_key))"),
  };
  return *p;
}

}  // namespace lw
