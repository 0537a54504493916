// The LED controllers' patterns: configuration keys that hold a secret.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct WledPatterns {
  const re2::RE2& wledSecretKey;  // a WLED configuration key that holds a secret
};

// Compiled once, at start-up.
const WledPatterns& wledPatterns();

}  // namespace lw
