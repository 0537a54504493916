#include "base/shared_patterns.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "base/redact.h"

namespace lw {
namespace {

TEST(SharedPatterns, TextPatterns) {
  const SharedPatterns& p = sharedPatterns();
  std::string out = "\x1b[1;32mok\x1b[0m done";
  RE2::GlobalReplace(&out, p.ansiEscape, "");
  EXPECT_EQ(out, "ok done");
  std::string slug = "my  pack!!name";
  RE2::GlobalReplace(&slug, p.nonAlnumRuns, "-");
  EXPECT_EQ(slug, "my-pack-name");
}

TEST(SharedPatterns, RedactionChainInOrder) {
  setRedactHomeForTesting("C:\\Users\\Annabel");
  const std::pair<std::string, std::string> rows[] = {
      {"load c:/users/annabel/x.json for ANNABEL", "load %USERPROFILE%/x.json for %USER%"},
      {"C:\\Users\\Annabel\\k api_key=\"abcdef123456\" token=0123456789abcdef",
       "%USERPROFILE%\\k api_key=\"[removed]\" token=[removed]"},
      {"key sk-or-v1abcdefghijklmnopqrstuv at /r/0123456789abcdef0123",
       "key [removed] at /r/[removed]"},
      {"password: 'hunter2hunter2', user annabelle", "password: '[removed]', user annabelle"},
  };
  for (const auto& [in, want] : rows) EXPECT_EQ(redact(in), want) << in;
  setRedactHomeForTesting(std::nullopt);
}

}  // namespace
}  // namespace lw
