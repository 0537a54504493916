// The local models' patterns: a Python module missing from a model runtime.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct ModelPatterns {
  const re2::RE2& missingPyModule;  // "No module named '<name>'"
};

// Compiled once, at start-up.
const ModelPatterns& modelPatterns();

}  // namespace lw
