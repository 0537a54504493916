#include "effects/catalog/pack_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const PackPatterns& packPatterns() {
  static const PackPatterns* p = new PackPatterns{
      compiledPattern(R"(^[a-z0-9][a-z0-9-]{0,63}$)"),
      compiledPattern(R"(^[A-Za-z0-9][A-Za-z0-9 _.-]{0,59}$)"),
  };
  return *p;
}

}  // namespace lw
