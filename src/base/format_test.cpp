#include "base/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace lw {
namespace {

struct Case {
  std::string got, want;
};

void expectAll(std::initializer_list<Case> cases) {
  int i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << "case " << i;
    ++i;
  }
}

TEST(Format, StringsAndQuoting) {
  expectAll({
      {format("%s=%d", "a", 42), "a=42"},
      {format("%5s|%-5s|%05s|%04x", "ab", "ab", "ab", "a"), "   ab|ab   |   ab|  61"},
      {format("%5s|%.2s|%.0s|", "h\xc3\xa9", "h\xc3\xa9llo", "x"), "   h\xc3\xa9|h\xc3\xa9||"},
      {format("%q", "a\"b\\c"), "\"a\\\"b\\\\c\""},
      {format("%q", "\a\b\f\n\r\t\v"), "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {format("%q", "\x01\x7f"), "\"\\x01\\x7f\""},
      // A byte that is not UTF-8, a truncated sequence, an encoded surrogate.
      {format("%q", "a\xff" "b\xe6\x97" "c\xed\xa0\x80"), "\"a\\xffb\\xe6\\x97c\\xed\\xa0\\x80\""},
      // Printable non-ASCII stays; spaces other than ASCII, format and private characters do not.
      {format("%q", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"), "\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\""},
      {format("%q", "\xc2\xa0\xc2\xad\xe2\x80\x8b\xe2\x80\xa8\xee\x80\x80\xef\xbb\xbf"),
       "\"\\u00a0\\u00ad\\u200b\\u2028\\ue000\\ufeff\""},
      {format("%q", "\xc2\x85\xf3\xa0\x80\x81"), "\"\\u0085\\U000e0001\""},
      {format("%+q", "\xc3\xa9\xf0\x9f\x98\x80"), "\"\\u00e9\\U0001f600\""},
      {format("%#q|%#q", "a\"b", "a`b"), "`a\"b`|\"a`b\""},
      {format("%.3q|%8q", "abcdef", "ab"), "\"abc\"|    \"ab\""},
      {format("%x|% x|%# x|%#X|%.1x", "hi", "hi", "hi", "hi", "hi"), "6869|68 69|0x68 0x69|0X6869|68"},
      {format("%v %s %q", Error("boom"), Error("boom"), Error("boom")), "boom boom \"boom\""},
      {format("%t %v %5t|", true, false, true), "true false  true|"},
  });
}

TEST(Format, Integers) {
  expectAll({
      {format("%d %v %d", -7, 7u, std::numeric_limits<std::int64_t>::min()), "-7 7 -9223372036854775808"},
      {format("%5d|%-5d|%05d|%-05d|", 42, 42, -42, 42), "   42|42   |-0042|42   |"},
      {format("%+d|% d|%+d|%+v", 5, 5, -5, 5), "+5| 5|-5|5"},
      {format("%.3d|%8.3d|%08.3d|%.0d|%3.0d|", 7, 7, -7, 0, 0), "007|     007|    -007||   |"},
      {format("%x %X %x %#x %#X %#08x", 255, 255, -255, 255, 255, 255), "ff FF -ff 0xff 0XFF 0x000000ff"},
      {format("%b %#b %o %#o %#o %O", 5, 5, 8, 8, 0, 8), "101 0b101 10 010 0 0o10"},
      {format("%c|%c|%c|%3c|", 'A', 0x65E5, -1, 'x'), "A|\xe6\x97\xa5|\xef\xbf\xbd|  x|"},
      {format("%q %q %q %+q", 'x', '\n', '\'', 0xE9), "'x' '\\n' '\\'' '\\u00e9'"},
      {format("%U %U %.6U", 'A', 0x1F600, 'A'), "U+0041 U+1F600 U+000041"},
      {format("%02d:%02d", 5, 7), "05:07"},
      {format("%p|%v", reinterpret_cast<const void*>(0x1234), reinterpret_cast<const void*>(0xab)),
       "0x1234|0xab"},
  });
}

TEST(Format, Floats) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expectAll({
      {format("%g %g %g %g", 1e-5, 1234567.0, 100000.0, 0.0001), "1e-05 1.234567e+06 100000 0.0001"},
      {format("%v %v %v %v", 1e21, 1e6, 123456.0, -0.0), "1e+21 1e+06 123456 -0"},
      {format("%v %v %v", 0.1f, 0.1, 16777216.0f), "0.1 0.1 1.6777216e+07"},
      {format("%v %v", 1.0 / 3.0, 1.0f / 3.0f), "0.3333333333333333 0.33333334"},
      {format("%.1f%% %.2f %.0f %.0f", 12.25, 2.675, 0.5, 1.5), "12.2% 2.67 0 2"},
      {format("%f|%e|%E|%.3g|%.3v", 1.0, 1234.5678, 1234.5678, 1234.0, 3.14159),
       "1.000000|1.234568e+03|1.234568E+03|1.23e+03|3.14"},
      {format("%8.3f|%08.3f|%-8.2f|%+.1f|% .1f|%+.0f", -3.14159, -3.14159, 1.5, 2.0, 2.0, -0.4),
       "  -3.142|-003.142|1.50    |+2.0| 2.0|-0"},
      {format("%v %v %v %5v|%05v|%+f|% f", inf, -inf, nan, nan, inf, nan, inf), "+Inf -Inf NaN   NaN| +Inf|+NaN| Inf"},
      {format("%x %x %X %x", 1.0, 3.0, 0.5, 0.0), "0x1p+00 0x1.8p+01 0X1P-01 0x0p+00"},
      {format("%.400f", 1.0).size() == 402 ? "ok" : "short", "ok"},
      {formatFloatShortest(0.1f, true), "0.1"},
  });
}

TEST(Format, MisuseIsVisible) {
  std::optional<Error> none;
  expectAll({
      {format("%d", "x"), "%!d(string=x)"},
      {format("%s|%z", 5, 1.5), "%!s(int=5)|%!z(float64=1.5)"},
      {format("%d|%s|%v", none, none, none), "%!d(<nil>)|%!s(<nil>)|<nil>"},
      {format("%d %s", 1), "1 %!s(MISSING)"},
      {format("a", 1, "x", none), "a%!(EXTRA int=1, string=x, <nil>)"},
      {format("abc%"), "abc%!(NOVERB)"},
      {format("%-"), "%!(NOVERB)"},
      {format("%\xc3\xa9", 1), "%!\xc3\xa9(int=1)"},
      {format("100%% %5%"), "100% %"},
      {format("%*d|%-*d|%*d|", 5, 42, 4, 7, -4, 7), "   42|7   |7   |"},
      {format("%.*f|%*d", 2, 3.14159, "x", 7), "3.14|%!(BADWIDTH)7"},
      {format("%.*d", -1, 7), "%!(BADPREC)7"},
      {format("%w|%w", Error("boom"), "x"), "boom|%!w(string=x)"},
      {format("%T %T %T %T", "a", 1.5, Error("e"), none), "string float64 error <nil>"},
      {format("%d", 1.5), "%!d(float64=1.5)"},
  });
}

TEST(Format, ErrorfWrapsFirstErrorCause) {
  Error sentinel = Error::sentinel("gone");
  Error other = Error::sentinel("other");
  Error e = errorf("open x: %w", sentinel);
  EXPECT_EQ(e.message(), "open x: gone");
  EXPECT_TRUE(errorIs(e, sentinel));
  EXPECT_FALSE(errorIs(Error("gone"), sentinel));

  // The argument index follows star widths; only the first %w is kept; %v does not wrap.
  Error e2 = errorf("%*d %v %w %w", 3, 7, other, sentinel, other);
  EXPECT_EQ(e2.message(), "  7 other gone other");
  EXPECT_TRUE(errorIs(e2, sentinel));
  EXPECT_FALSE(errorIs(e2, other));

  Error e3 = errorf("bad: %w", "text");
  EXPECT_EQ(e3.message(), "bad: %!w(string=text)");
  EXPECT_EQ(e3.cause(), nullptr);
}

}  // namespace
}  // namespace lw
