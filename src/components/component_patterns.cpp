#include "components/component_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const ComponentPatterns& componentPatterns() {
  static const ComponentPatterns* p = new ComponentPatterns{
      compiledPattern(R"(^[a-zA-Z0-9][a-zA-Z0-9._-]{0,79}$)"),
      compiledPattern(R"(^9\.0\.([0-9]{1,6})$)"),
      compiledPattern(R"((?i)^LumaweaveNative-v?(\d+\.\d+\.\d+(?:[.-][0-9A-Za-z]+)*)\.exe$)"),
  };
  return *p;
}

}  // namespace lw
