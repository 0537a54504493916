#include "base/paste_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lw {
namespace {

TEST(SanitizePaste, Cases) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"  hello\r\n\tworld  ", 200, "hello world"},
      {"caf\xc3\xa9s open", 200, "caf s open"},          // a non-ASCII letter splits the word
      {"", 200, ""},
      {"abc def", 5, "abc d"},                           // cut before the first character that does not fit
      {"abc def", 4, "abc"},                             // the space alone would not be written
      {"abc def", 3, "abc"},
      {"abc", 0, ""},
      {"a\x7f" "b\x01" "c", 200, "a b c"},               // DEL and control characters separate
      {"\xff\xfe" "x\xc3" "y", 200, "x y"},              // invalid bytes too
      {"~!{}", 200, "~!{}"},                             // the printable ends survive
      {"\t \n", 200, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizePaste(c.in, c.max), c.want) << c.in << " max " << c.max;
  }
  EXPECT_EQ(sanitizePaste(std::string(300, 'x'), 200), std::string(200, 'x'));
}

}  // namespace
}  // namespace lw
