// Content-pack names: the pack id and its display name.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct PackPatterns {
  const re2::RE2& packID;           // content-pack id, 1..64 characters
  const re2::RE2& packDisplayName;  // 1..60 characters
};

// Compiled once, at start-up.
const PackPatterns& packPatterns();

}  // namespace lw
