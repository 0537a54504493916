#include "base/json.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

namespace lw::json {
namespace {

std::string readAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string mustWrite(const Value& v, const WriteOptions& opt = {}) {
  auto r = write(v, opt);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
  return r ? *r : std::string();
}

Value mustParse(std::string_view text, const ParseOptions& opt = {}) {
  auto r = parse(text, opt);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error().message());
  return r ? *r : Value();
}

// y_* must parse, n_* must fail, i_* may go either way but must not crash. Whatever parses must also
// write and read back to the same text (the writer's output is always valid JSON).
TEST(JsonConformance, TestSuite) {
  std::filesystem::path dir = LW_SHARED_DIR "/testdata/jsontestsuite/test_parsing";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    std::string text = readAll(e.path());
    auto r = parse(text);
    ++seen;
    if (name.starts_with("y_")) {
      EXPECT_TRUE(r.has_value()) << name << ": " << (r ? "" : r.error().message());
    } else if (name.starts_with("n_")) {
      EXPECT_FALSE(r.has_value()) << name;
    }
    if (r) {
      auto out = write(*r);
      ASSERT_TRUE(out.has_value()) << name;
      auto again = parse(*out);
      ASSERT_TRUE(again.has_value()) << name << ": " << *out;
      EXPECT_EQ(*write(*again), *out) << name;
    }
  }
  EXPECT_GT(seen, 300);
}

TEST(JsonWrite, StringEscapes) {
  struct Case {
    std::string in;
    std::string html;    // escapeHTML on (the default)
    std::string plain;   // escapeHTML off
  };
  const Case cases[] = {
      {"plain", R"("plain")", R"("plain")"},
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")", R"("a<b>&c")"},
      {"q\"b\\s/", R"("q\"b\\s/")", R"("q\"b\\s/")"},
      {"\n\r\t\b\f", R"("\n\r\t\u0008\u000c")", R"("\n\r\t\u0008\u000c")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"", "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")", R"("\u2028|\u2029")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Invalid UTF-8: every byte that does not start a well-formed sequence becomes one U+FFFD.
      {"a\xff" "b", R"("a\ufffdb")", R"("a\ufffdb")"},
      {"\xc0\x80", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},            // overlong NUL
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd")"},  // encoded surrogate
      {"x\xe2\x82", R"("x\ufffd\ufffd")", R"("x\ufffd\ufffd")"},        // truncated at the end
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\"", "\"\xef\xbf\xbd\""},         // a real U+FFFD stays as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mustWrite(Value::string(c.in)), c.html) << c.html;
    EXPECT_EQ(mustWrite(Value::string(c.in), {.indent = -1, .escapeHTML = false}), c.plain) << c.plain;
  }
  // Keys follow the same rules.
  Value o = Value::object();
  o.add("<k>", Value::integer(1));
  EXPECT_EQ(mustWrite(o), R"({"\u003ck\u003e":1})");
}

TEST(JsonWrite, Numbers) {
  struct Case {
    double v;
    const char* text;
  };
  const Case f64[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1, "1"},
      {-42, "-42"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {100, "100"},
      {1e20, "100000000000000000000"},
      {123456789012345678e3, "123456789012345680000"},
      {1e21, "1e+21"},
      {-1.5e300, "-1.5e+300"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {9.99e-7, "9.99e-7"},
      {1e-7, "1e-7"},
      {1.2345e-10, "1.2345e-10"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const Case& c : f64) {
    EXPECT_EQ(mustWrite(Value::number(c.v)), c.text) << c.text;
    EXPECT_EQ(*numberToText(c.v, false), c.text);
  }
  const Case f32[] = {
      {0.1f, "0.1"},
      {1.0f / 3, "0.33333334"},
      {123456.789f, "123456.79"},
      {16777216.0f, "16777216"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-7f, "1e-7"},
      {1e-6f, "0.000001"},
      {-2.5f, "-2.5"},
      {1e21f, "1e+21"},
      {1e20f, "100000000000000000000"},
  };
  for (const Case& c : f32) {
    EXPECT_EQ(mustWrite(Value::number32(static_cast<float>(c.v))), c.text) << c.text;
  }
  EXPECT_EQ(mustWrite(Value::integer(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(mustWrite(Value::uinteger(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(mustWrite(Value::numberText("1.50E+3")), "1.50E+3");  // kept as read
  EXPECT_EQ(mustWrite(Value::numberText("")), "0");

  // Non-finite values and broken number texts fail the whole write, wherever they sit.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    Value a = Value::array();
    a.push(Value::object()).add("x", Value::number(bad));
    EXPECT_FALSE(write(a).has_value());
    EXPECT_FALSE(write(Value::number32(static_cast<float>(bad))).has_value());
    EXPECT_FALSE(numberToText(bad, false).has_value());
  }
  EXPECT_FALSE(write(Value::numberText("01")).has_value());
  EXPECT_FALSE(write(Value::numberText("1.")).has_value());
}

// Every finite double (and float) written must read back to the same bits, by the shortest text.
TEST(JsonWrite, NumbersRoundTrip) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string t = *numberToText(d, false);
    double back = *Value::numberText(t).toDouble();
    ASSERT_EQ(std::memcmp(&d, &back, sizeof d), 0) << t;
    std::uint32_t b32 = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &b32, sizeof f);
    if (!std::isfinite(f)) continue;
    std::string t32 = *numberToText(f, true);
    float back32 = *Value::numberText(t32).toFloat();
    ASSERT_EQ(std::memcmp(&f, &back32, sizeof f), 0) << t32;
  }
}

TEST(JsonWrite, Layouts) {
  Value v = Value::object();
  v.add("a", Value::integer(1));
  Value& arr = v.add("list", Value::array());
  arr.push(Value::boolean(true));
  arr.push(Value::null());
  arr.push(Value::array());
  arr.push(Value::object());
  Value& inner = v.add("inner", Value::object());
  inner.add("s", Value::string("x"));
  v.add("empty", Value::object());

  EXPECT_EQ(mustWrite(v), R"({"a":1,"list":[true,null,[],{}],"inner":{"s":"x"},"empty":{}})");
  EXPECT_EQ(mustWrite(v, {.indent = 1}),
            "{\n"
            " \"a\": 1,\n"
            " \"list\": [\n"
            "  true,\n"
            "  null,\n"
            "  [],\n"
            "  {}\n"
            " ],\n"
            " \"inner\": {\n"
            "  \"s\": \"x\"\n"
            " },\n"
            " \"empty\": {}\n"
            "}");
  EXPECT_EQ(mustWrite(Value::array(), {.indent = 2}), "[]");
  Value two = Value::array();
  two.push(Value::integer(1));
  EXPECT_EQ(mustWrite(two, {.indent = 2}), "[\n  1\n]");
}

TEST(JsonWrite, RawMembers) {
  const std::string src = "{ \"k\" : [ 1.50 , \"<a>\\u0041\\n\xe2\x80\xa8\" , { } , [ ] ] ,\n \"n\":null }";
  Value v = Value::object();
  v.add("raw", Value::raw(RawJSON{src}));
  v.add("none", Value::raw(RawJSON{}));
  EXPECT_EQ(mustWrite(v), R"({"raw":{"k":[1.50,"\u003ca\u003e\u0041\n\u2028",{},[]],"n":null},"none":null})");
  EXPECT_EQ(mustWrite(v, {.indent = 1}),
            "{\n"
            " \"raw\": {\n"
            "  \"k\": [\n"
            "   1.50,\n"
            "   \"\\u003ca\\u003e\\u0041\\n\\u2028\",\n"
            "   {},\n"
            "   []\n"
            "  ],\n"
            "  \"n\": null\n"
            " },\n"
            " \"none\": null\n"
            "}");
  // A raw value is only written when it is valid JSON.
  EXPECT_FALSE(write(Value::raw(RawJSON{"{\"a\":"})).has_value());
  EXPECT_FALSE(write(Value::raw(RawJSON{"1 2"})).has_value());
  EXPECT_EQ(mustWrite(Value::raw(RawJSON{" 7 "})), "7");
}

TEST(JsonParse, StringDecoding) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {R"("a\"\\\/\b\f\n\r\t")", "a\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},                 // surrogate pair
      {R"("\ud83dx")", "\xef\xbf\xbdx"},                         // lone high surrogate
      {R"("\ude00")", "\xef\xbf\xbd"},                           // lone low surrogate
      {R"("\ud83d\u0041")", "\xef\xbf\xbd" "A"},                 // high surrogate + ordinary escape
      {R"("\ud83d\ud83d\ude00")", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {"\"a\xff\xc3\"", "a\xef\xbf\xbd\xef\xbf\xbd"},            // invalid bytes
      {R"("\u0000")", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    Value v = mustParse(c.in);
    ASSERT_TRUE(v.isString()) << c.in;
    EXPECT_EQ(v.asString(), c.out) << c.in;
  }
}

TEST(JsonParse, Failures) {
  const char* bad[] = {
      "", " ", "{", "[1,]", "{\"a\":1,}", "01", "1.", ".5", "+1", "-", "1e", "1e+", "tru", "nul", "[1 2]",
      "{\"a\" 1}", "{a:1}", "'x'", "\"a\tb\"", "\"\\x\"", "\"\\u12\"", "\"abc", "[] x", "{} {}", "nan",
      "\xef\xbb\xbf{}",
  };
  for (const char* t : bad) {
    auto r = parse(t);
    EXPECT_FALSE(r.has_value()) << t;
    if (!r) {
      EXPECT_TRUE(r.error().message().starts_with("json: ")) << r.error().message();
    }
  }
  EXPECT_EQ(parse("[1,").error().message(), "json: unexpected end of JSON input");
  EXPECT_EQ(parse("[1] x").error().message(), "json: invalid character \"x\" after top-level value (offset 4)");
}

TEST(JsonParse, StrictAndCaps) {
  // Duplicate keys: the last wins in lenient mode; strict mode refuses them at any depth.
  const char* dup = R"({"a":{"b":[{"c":1,"c":2}]}})";
  Value lenient = mustParse(dup);
  EXPECT_EQ(*lenient.find("a")->find("b")->items()[0].find("c")->toInt(), 2);
  auto strict = parse(dup, {.strict = true});
  ASSERT_FALSE(strict.has_value());
  EXPECT_NE(strict.error().message().find("duplicate key \"c\""), std::string::npos) << strict.error().message();
  EXPECT_TRUE(parse(R"({"a":1,"A":2,"b":{"a":3}})", {.strict = true}).has_value());  // case differs: not a duplicate
  // Many keys (the seen-set must survive the members vector growing).
  std::string many = "{";
  for (int i = 0; i < 100; ++i) many += "\"k" + std::to_string(i) + "\":0,";
  EXPECT_TRUE(parse(many + "\"x\":0}", {.strict = true}).has_value());
  EXPECT_FALSE(parse(many + "\"k3\":0}", {.strict = true}).has_value());

  // Byte cap.
  EXPECT_TRUE(parse("[1,2]", {.maxBytes = 5}).has_value());
  EXPECT_FALSE(parse("[1,2] ", {.maxBytes = 5}).has_value());

  // Depth cap, counted in nested arrays and objects; deep input fails cleanly instead of overflowing.
  auto nest = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_TRUE(parse(nest(3), {.maxDepth = 3}).has_value());
  EXPECT_FALSE(parse(nest(4), {.maxDepth = 3}).has_value());
  EXPECT_TRUE(parse("{\"a\":{\"b\":1}}", {.maxDepth = 2}).has_value());
  EXPECT_FALSE(parse("{\"a\":{\"b\":[]}}", {.maxDepth = 2}).has_value());
  EXPECT_TRUE(parse(nest(512)).has_value());
  EXPECT_FALSE(parse(nest(513)).has_value());
  EXPECT_FALSE(parse(std::string(1000000, '[')).has_value());
  // Whatever the options ask, nothing nests deeper than kMaxNesting, on either side.
  Value deepest = *parse(nest(kMaxNesting), {.maxDepth = 100000});
  EXPECT_FALSE(parse(nest(kMaxNesting + 1), {.maxDepth = 100000}).has_value());
  EXPECT_TRUE(write(deepest).has_value());
  Value tooDeep = Value::array();
  tooDeep.push(deepest);
  EXPECT_FALSE(write(tooDeep).has_value());
  EXPECT_TRUE(write(Value::raw(RawJSON{nest(kMaxNesting)})).has_value());
  Value rawTooDeep = Value::array();
  rawTooDeep.push(Value::raw(RawJSON{nest(kMaxNesting)}));
  EXPECT_FALSE(write(rawTooDeep).has_value());
}

TEST(JsonParse, KeepRawAndLookup) {
  const std::string text = "{\"Name\": 1, \"obj\" : { \"x\" : [1, 2.50] } , \"name\":2}";
  Value v = mustParse(text, {.keepRaw = true});
  EXPECT_EQ(v.sourceText(), text);
  EXPECT_EQ(v.findExact("obj")->sourceText(), "{ \"x\" : [1, 2.50] }");
  EXPECT_EQ(v.findExact("obj")->find("x")->items()[1].sourceText(), "2.50");
  EXPECT_EQ(v.findExact("obj")->find("x")->items()[1].asString(), "2.50");
  EXPECT_TRUE(mustParse(text).sourceText().empty());
  // Lookup: exact match first, then ASCII case-insensitive.
  EXPECT_EQ(*v.find("Name")->toInt(), 1);
  EXPECT_EQ(*v.find("name")->toInt(), 2);
  EXPECT_EQ(*v.find("NAME")->toInt(), 2);  // the last case-insensitive match
  EXPECT_EQ(v.findExact("NAME"), nullptr);
  EXPECT_EQ(v.find("nope"), nullptr);
}

TEST(JsonValue, NumberConversions) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> i;
    std::optional<std::uint64_t> u;
    std::optional<double> d;
  };
  const Case cases[] = {
      {"0", 0, 0u, 0.0},
      {"-0", 0, std::nullopt, -0.0},
      {"42", 42, 42u, 42.0},
      {"-7", -7, std::nullopt, -7.0},
      {"1.0", std::nullopt, std::nullopt, 1.0},  // a fraction never fills an integer
      {"1e2", std::nullopt, std::nullopt, 100.0},
      {"9223372036854775807", INT64_MAX, 9223372036854775807u, 9223372036854775807.0},
      {"9223372036854775808", std::nullopt, 9223372036854775808u, 9223372036854775808.0},
      {"18446744073709551616", std::nullopt, std::nullopt, 18446744073709551616.0},
      {"1e400", std::nullopt, std::nullopt, std::nullopt},   // out of range
      {"-1e400", std::nullopt, std::nullopt, std::nullopt},
      {"1e-400", std::nullopt, std::nullopt, 0.0},           // underflows to zero
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000001",
       std::nullopt, std::nullopt, 0.0},
  };
  for (const Case& c : cases) {
    Value v = mustParse(c.text);
    auto i = v.toInt();
    auto u = v.toUint();
    auto d = v.toDouble();
    EXPECT_EQ(i.has_value(), c.i.has_value()) << c.text;
    if (i && c.i) {
      EXPECT_EQ(*i, *c.i) << c.text;
    }
    EXPECT_EQ(u.has_value(), c.u.has_value()) << c.text;
    if (u && c.u) {
      EXPECT_EQ(*u, *c.u) << c.text;
    }
    EXPECT_EQ(d.has_value(), c.d.has_value()) << c.text;
    if (d && c.d) {
      EXPECT_EQ(*d, *c.d) << c.text;
    }
  }
  // Float32 parsing rounds once, straight from the text.
  EXPECT_EQ(*mustParse("0.1").toFloat(), 0.1f);
  EXPECT_EQ(*mustParse("16777217").toFloat(), 16777216.0f);
  EXPECT_FALSE(mustParse("1e39").toFloat().has_value());
  EXPECT_FALSE(mustParse("\"1\"").toDouble().has_value());
  EXPECT_FALSE(Value::number(std::nan("")).toDouble().has_value());
}

}  // namespace
}  // namespace lw::json
