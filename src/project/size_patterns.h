// Typed object sizes: lengths in feet and inches or with a unit, and a box's three sides.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct SizePatterns {
  const re2::RE2& lengthFeetInches;  // 5 ft 3 in, 5'3", 5.5 feet
  const re2::RE2& lengthWithUnit;    // 2.5 m, 30cm, 12"
  const re2::RE2& boxTypedSize;      // 30 x 20 x 10 (x, × or *)
};

// Compiled once, at start-up.
const SizePatterns& sizePatterns();

}  // namespace lw
