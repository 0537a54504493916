#include "ai/ai_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const AiPatterns& aiPatterns() {
  static const AiPatterns* p = new AiPatterns{
      compiledPattern(R"(frame (\d+) of (\d+))"),
      compiledPattern(R"(^[a-zA-Z0-9._-]+\.[a-zA-Z0-9]+$)"),
      compiledPattern(R"(^[a-zA-Z0-9._/-]*$)"),
      compiledPattern(R"(^[a-z0-9][a-z0-9-]{0,190}$)"),
      compiledPattern(R"(^[a-zA-Z0-9][a-zA-Z0-9._-]{0,60}/[a-zA-Z0-9][a-zA-Z0-9._-]{0,100}$)"),
  };
  return *p;
}

}  // namespace lw
