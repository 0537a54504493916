#include "project/size_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const SizePatterns& sizePatterns() {
  static const SizePatterns* p = new SizePatterns{
      compiledPattern(R"re(^(\d+(?:\.\d+)?)\s*(?:ft|feet|foot|')\s*(?:(\d+(?:\.\d+)?)\s*(?:inches|inch|in|"|'')?)?$)re"),
      compiledPattern(R"re(^(\d+(?:\.\d+)?)\s*(metres|metre|meters|meter|m|cm|mm|inches|inch|in|"|feet|foot|ft|')?$)re"),
      compiledPattern(R"((\d+(?:\.\d+)?)\s*[x×*]\s*(\d+(?:\.\d+)?)\s*[x×*]\s*(\d+(?:\.\d+)?))"),
  };
  return *p;
}

}  // namespace lw
