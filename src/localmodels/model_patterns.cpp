#include "localmodels/model_patterns.h"

#include "base/shared_patterns.h"

namespace lw {

const ModelPatterns& modelPatterns() {
  static const ModelPatterns* p = new ModelPatterns{
      compiledPattern(R"(No module named '([A-Za-z0-9_.]+)')"),
  };
  return *p;
}

}  // namespace lw
