#include "base/shared_patterns.h"

#include <re2/re2.h>

#include <stdexcept>

namespace lw {
namespace {

const RE2& compiled(std::string_view pattern) {
  RE2::Options o;
  o.set_log_errors(false);
  auto* re = new RE2(re2::StringPiece(pattern.data(), pattern.size()), o);  // lives for the process
  if (!re->ok()) throw std::logic_error("bad shared pattern: " + std::string(pattern) + ": " + re->error());
  return *re;
}

}  // namespace

const SharedPatterns& sharedPatterns() {
  static const SharedPatterns* p = new SharedPatterns{
      compiled(R"(frame (\d+) of (\d+))"),
      compiled(R"((?i)vid_([0-9a-f]{4})&pid_([0-9a-f]{4}))"),
      compiled(R"(^[a-zA-Z0-9._-]+\.[a-zA-Z0-9]+$)"),
      compiled(R"(^[a-zA-Z0-9._/-]*$)"),
      compiled(R"(^[a-zA-Z0-9][a-zA-Z0-9._-]{0,79}$)"),
      compiled(R"(^9\.0\.([0-9]{1,6})$)"),
      compiled(R"([^a-z0-9]+)"),
      compiled(R"(No module named '([A-Za-z0-9_.]+)')"),
      compiled("\x1b" R"(\[[0-9;]*[A-Za-z])"),
      compiled(R"re(^(\d+(?:\.\d+)?)\s*(?:ft|feet|foot|')\s*(?:(\d+(?:\.\d+)?)\s*(?:inches|inch|in|"|'')?)?$)re"),
      compiled(R"re(^(\d+(?:\.\d+)?)\s*(metres|metre|meters|meter|m|cm|mm|inches|inch|in|"|feet|foot|ft|')?$)re"),
      compiled(R"((\d+(?:\.\d+)?)\s*[x×*]\s*(\d+(?:\.\d+)?)\s*[x×*]\s*(\d+(?:\.\d+)?))"),
      compiled(R"(^[a-z0-9][a-z0-9-]{0,190}$)"),
      compiled(R"(^[a-zA-Z0-9][a-zA-Z0-9._-]{0,60}/[a-zA-Z0-9][a-zA-Z0-9._-]{0,100}$)"),
      compiled(R"(^[a-z0-9][a-z0-9-]{0,63}$)"),
      compiled(R"(^[A-Za-z0-9][A-Za-z0-9 _.-]{0,59}$)"),
      compiled(R"((?i)^LumaweaveNative-v?(\d+\.\d+\.\d+(?:[.-][0-9A-Za-z]+)*)\.exe$)"),
      compiled(R"((?i)(pass|psk|pin|secret|token|apikey|api_key))"),
  };
  return *p;
}

bool fullMatch(const re2::RE2& re, std::string_view text) {
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), re);
}

}  // namespace lw
