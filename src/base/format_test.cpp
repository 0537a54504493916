#include "base/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace lw {
namespace {

TEST(Format, VerbsTable) {
  struct Case {
    std::string got, want;
  };
  Error e("boom");
  std::optional<Error> none;
  const Case cases[] = {
      {format("%s=%d", "a", 42), "a=42"},
      {format("%v %v", true, e), "true boom"},
      {format("%v", none), "<nil>"},
      {format("%q", "a\"b\n"), "\"a\\\"b\\n\""},
      {format("%x %X", 255, 255u), "ff FF"},
      {format("%.1f%%", 12.25), "12.2%"},
      {format("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042"},
      {format("%g %g %g", 1e-5, 1234567.0, 100000.0), "1e-05 1.234567e+06 100000"},
      {format("%v", 0.1f), "0.1"},
      {format("%v", 0.1), "0.1"},
      {format("%d"), "%!d(MISSING)"},
      {format("%v", std::numeric_limits<double>::quiet_NaN()), "NaN"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, ErrorfWrapsCause) {
  Error sentinel = Error::sentinel("gone");
  Error e = errorf("open x: %w", sentinel);
  EXPECT_EQ(e.message(), "open x: gone");
  EXPECT_TRUE(errorIs(e, sentinel));
  EXPECT_FALSE(errorIs(Error("gone"), sentinel));
}

}  // namespace
}  // namespace lw
