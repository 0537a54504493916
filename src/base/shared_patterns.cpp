#include "base/shared_patterns.h"

#include <re2/re2.h>

#include <stdexcept>
#include <string>

namespace lw {

const re2::RE2& compiledPattern(std::string_view pattern) {
  RE2::Options o;
  o.set_log_errors(false);
  auto* re = new RE2(re2::StringPiece(pattern.data(), pattern.size()), o);  // lives for the process
  if (!re->ok()) throw std::logic_error("bad shared pattern: " + std::string(pattern) + ": " + re->error());
  return *re;
}

const SharedPatterns& sharedPatterns() {
  static const SharedPatterns* p = new SharedPatterns{
      compiledPattern(R"([^a-z0-9]+)"),
      compiledPattern("\x1b" R"(\[[0-9;]*[A-Za-z])"),
  };
  return *p;
}

bool fullMatch(const re2::RE2& re, std::string_view text) {
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), re);
}

}  // namespace lw
