// Regular expressions compiled once before any task starts and shared read-only by every thread: the way
// every subsystem makes its own (each keeps its patterns beside its code), and the two text patterns that
// name no feature. The redaction patterns live with redact() (base/redact.h).
#pragma once

#include <string_view>

namespace re2 {
class RE2;
}

namespace lw {

// The pattern compiled once; it lives for the process. A pattern that does not compile is a bug.
const re2::RE2& compiledPattern(std::string_view pattern);

struct SharedPatterns {
  const re2::RE2& nonAlnumRuns;  // runs of characters other than a-z 0-9 (in lowered text)
  const re2::RE2& ansiEscape;    // a terminal colour or cursor sequence
};

const SharedPatterns& sharedPatterns();

// Whole-text match of one of the shared patterns.
bool fullMatch(const re2::RE2& re, std::string_view text);

}  // namespace lw
