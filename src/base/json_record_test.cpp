#include "base/json_record.h"

#include <gtest/gtest.h>

namespace lw::json {
namespace {

enum class Mode : int { Off = 0, On = 2 };

struct Point {
  int Min = 0;
  double Mult = 0;
};
template <class IO>
void jsonFields(IO& io, Point& p) {
  io("Min", p.Min);
  io("Mult", p.Mult);
}

struct Rec {
  std::string name;
  std::optional<bool> flag;       // always written
  std::optional<bool> opt_flag;   // left out while absent
  bool on = false;
  std::int64_t big = 0;
  std::uint8_t small = 0;
  float f32 = 0;
  double f64 = 0;
  Mode mode = Mode::Off;
  std::vector<std::string> tags;
  std::vector<int> nil_list;
  std::array<int, 2> wh{};
  std::map<std::string, bool> seen;
  std::map<std::string, Point> points;
  std::vector<Point> curve;
  std::optional<Point> maybe;
  RawJSON raw;
  Value any;
};
template <class IO>
void jsonFields(IO& io, Rec& r) {
  io("name", r.name);
  io("flag", r.flag);
  io("opt_flag", r.opt_flag, omitEmpty);
  io("on", r.on, omitEmpty);
  io("big", r.big, omitEmpty);
  io("small", r.small);
  io("f32", r.f32);
  io("f64", r.f64, omitEmpty);
  io("mode", r.mode);
  io("tags", r.tags, omitEmpty);
  io("nil_list", r.nil_list, nullIfEmpty);
  io("wh", r.wh, omitEmpty);
  io("seen", r.seen, omitEmpty);
  io("points", r.points);
  io("curve", r.curve, omitEmpty);
  io("maybe", r.maybe, omitEmpty);
  io("raw", r.raw, omitEmpty);
  io("any", r.any, omitEmpty);
}

TEST(JsonRecord, WriteRules) {
  Rec empty;
  EXPECT_EQ(*marshal(empty),
            R"({"name":"","flag":null,"small":0,"f32":0,"mode":0,"nil_list":null,"wh":[0,0],"points":{}})");

  Rec r;
  r.name = "<a&b>";
  r.flag = false;
  r.opt_flag = false;  // an explicit false is not empty for a three-state flag
  r.on = true;
  r.big = -5;
  r.small = 255;
  r.f32 = 0.1f;
  r.f64 = 1e-7;
  r.mode = Mode::On;
  r.tags = {"x"};
  r.nil_list = {1};
  r.wh = {1920, 1080};
  r.seen = {{"b", true}, {"a", false}, {"\xc3\xa9", true}};
  r.points = {{"p", {3, 0.5}}};
  r.curve = {{1, 2}};
  r.maybe = Point{};
  r.raw = RawJSON{"{ \"k\" : [1, 2] }"};
  r.any = Value::string("v");
  EXPECT_EQ(*marshal(r),
            R"({"name":"\u003ca\u0026b\u003e","flag":false,"opt_flag":false,"on":true,"big":-5,"small":255,)"
            R"("f32":0.1,"f64":1e-7,"mode":2,"tags":["x"],"nil_list":[1],"wh":[1920,1080],)"
            "\"seen\":{\"a\":false,\"b\":true,\"\xc3\xa9\":true},"
            R"("points":{"p":{"Min":3,"Mult":0.5}},"curve":[{"Min":1,"Mult":2}],"maybe":{"Min":0,"Mult":0},)"
            R"("raw":{"k":[1,2]},"any":"v"})");

  // Round trip.
  Rec back;
  ASSERT_TRUE(unmarshal(*marshal(r), back).has_value());
  EXPECT_EQ(*marshal(back), *marshal(r));
  EXPECT_EQ(back.raw.text, R"({"k":[1,2]})");

  r.f64 = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(marshal(r).has_value());
}

// marshal writes straight to text; it must give exactly what the value tree gives, errors included.
TEST(JsonRecord, StreamedTextEqualsTheValueTree) {
  Rec full;
  full.name = "<a&b>\xe2\x80\xa8\xff";
  full.flag = true;
  full.big = std::numeric_limits<std::int64_t>::min();
  full.small = 7;
  full.f32 = 3.4e38f;
  full.f64 = -0.0;
  full.tags = {"x", ""};
  full.wh = {1, -2};
  full.seen = {{"b", true}, {"a", false}};
  full.points = {{"p", {3, 1e21}}, {"q", {}}};
  full.curve = {{1, 123456789.125}, {2, 5e-324}};
  full.maybe = Point{4, 0.1};
  full.raw = RawJSON{"[ {\"k\" : []}, {}, \"<\" ]"};
  full.any = *parse(R"({"a":[1,{"b":null}],"c":{}})");
  Rec nanF32 = full, infF64 = full, badRaw = full, badInner = full;
  nanF32.f32 = std::numeric_limits<float>::quiet_NaN();
  infF64.f64 = -std::numeric_limits<double>::infinity();
  badRaw.raw = RawJSON{"[1,"};
  badInner.curve.back().Mult = std::numeric_limits<double>::infinity();
  const std::pair<const char*, const Rec*> recs[] = {{"empty", nullptr}, {"full", &full}, {"nan f32", &nanF32},
                                                     {"inf f64", &infF64}, {"bad raw", &badRaw},
                                                     {"bad inner", &badInner}};
  const WriteOptions opts[] = {{}, {.indent = 1}, {.indent = 2, .escapeHTML = false}, {.indent = 0}};
  for (const auto& [name, rec] : recs) {
    const Rec r = rec ? *rec : Rec{};
    for (const WriteOptions& o : opts) {
      SCOPED_TRACE(std::string(name) + " indent " + std::to_string(o.indent));
      auto streamed = marshal(r, o);
      auto tree = write(toValue(r), o);
      ASSERT_EQ(streamed.has_value(), tree.has_value());
      if (tree) {
        EXPECT_EQ(*streamed, *tree);
      } else {
        EXPECT_EQ(streamed.error().message(), tree.error().message());
      }
    }
  }
}

struct Zeroes {
  std::array<int, 2> wh{};
  Point pt;
  std::optional<Point> maybe;
  std::string raw;  // JSON text
  std::vector<bool> bits;
};
template <class IO>
void jsonFields(IO& io, Zeroes& z) {
  io("wh", z.wh, omitZero);
  io("pt", z.pt, omitZero);
  io("maybe", z.maybe, omitZero);
  io("raw", z.raw, rawText | omitEmpty);
  io("bits", z.bits, omitEmpty);
}

TEST(JsonRecord, OmitZeroAndRawText) {
  Zeroes z;
  EXPECT_EQ(*marshal(z), "{}");
  z.wh = {0, 1};
  z.pt.Mult = -0.5;
  z.maybe = Point{};  // present, so not zero
  z.raw = "[ 1, {\"a\" : \"<\"} ]";
  EXPECT_EQ(*marshal(z), R"({"wh":[0,1],"pt":{"Min":0,"Mult":-0.5},"maybe":{"Min":0,"Mult":0},"raw":[1,{"a":"\u003c"}]})");
  Zeroes back;
  ASSERT_TRUE(unmarshal(R"({"raw": {"k" : "\u0041"}, "wh": [3, 4], "bits": [true, false]})", back).has_value());
  EXPECT_EQ(back.bits, (std::vector<bool>{true, false}));
  EXPECT_EQ(back.raw, R"({"k" : "\u0041"})");
  EXPECT_EQ(back.wh, (std::array<int, 2>{3, 4}));
  z.raw = "{broken";
  EXPECT_FALSE(marshal(z).has_value());
}

TEST(JsonRecord, ReadMatchesKeysLikeGo) {
  struct Case {
    const char* json;
    const char* name;
    std::optional<bool> flag;
  };
  const Case cases[] = {
      {R"({"name":"a"})", "a", std::nullopt},
      {R"({"NAME":"a","Flag":true})", "a", true},           // case-insensitive fallback
      {R"({"name":"a","Name":"b"})", "b", std::nullopt},    // both match; the last one wins
      {R"({"Name":"b","name":"a"})", "a", std::nullopt},
      {R"({"flag":true,"flag":null})", "", std::nullopt},   // null empties a three-state flag
      {R"({"nąme":"x","unknown":1})", "", std::nullopt},   // unknown keys are ignored
  };
  for (const Case& c : cases) {
    Rec r;
    ASSERT_TRUE(unmarshal(c.json, r).has_value()) << c.json;
    EXPECT_EQ(r.name, c.name) << c.json;
    EXPECT_EQ(r.flag, c.flag) << c.json;
  }

}

struct Pair {
  int ab = 0;
  int AB = 0;
};
template <class IO>
void jsonFields(IO& io, Pair& p) {
  io("ab", p.ab);
  io("AB", p.AB);
}

TEST(JsonRecord, ExactNameBeforeFold) {
  Pair p;
  ASSERT_TRUE(unmarshal(R"({"AB":1,"Ab":2})", p).has_value());
  EXPECT_EQ(p.AB, 1);  // exact
  EXPECT_EQ(p.ab, 2);  // folded: the first member whose name folds the same
}

TEST(JsonRecord, ReadKeepsDefaultsAndMergesLikeGo) {
  Rec r;
  r.name = "keep";
  r.on = true;
  r.tags = {"old1", "old2"};
  r.seen = {{"old", true}};
  r.wh = {7, 8};
  r.maybe = Point{9, 9};
  r.nil_list = {4};
  ASSERT_TRUE(unmarshal(R"({"tags":["n"],"seen":{"new":false},"wh":[1],"maybe":{"Mult":2},"on":null,)"
                        R"("nil_list":null,"small":null})",
                        r)
                  .has_value());
  EXPECT_EQ(r.name, "keep");                                      // missing: kept
  EXPECT_TRUE(r.on);                                              // null: no effect on a plain value
  EXPECT_EQ(r.tags, std::vector<std::string>{"n"});               // a list is replaced
  EXPECT_EQ(r.seen, (std::map<std::string, bool>{{"new", false}, {"old", true}}));  // a map is merged
  EXPECT_EQ(r.wh, (std::array<int, 2>{1, 0}));                    // filled from the front, rest zeroed
  EXPECT_EQ(r.maybe->Min, 9);                                     // decoded into the existing record
  EXPECT_EQ(r.maybe->Mult, 2);
  EXPECT_TRUE(r.nil_list.empty());
}

TEST(JsonRecord, TypeErrorsStillFillOtherMembers) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"name":5,"big":3})", "json: cannot unmarshal number into field name of type string"},
      {R"({"small":256,"big":3})", "json: cannot unmarshal number 256 into field small of type uint8"},
      {R"({"small":-1,"big":3})", "json: cannot unmarshal number -1 into field small of type uint8"},
      {R"({"big":3,"small":1.5})", "json: cannot unmarshal number 1.5 into field small of type uint8"},
      {R"({"big":3,"f32":1e39})", "json: cannot unmarshal number 1e39 into field f32 of type float32"},
      {R"({"big":3,"flag":"yes"})", "json: cannot unmarshal string into field flag of type bool"},
      {R"({"big":3,"tags":{}})", "json: cannot unmarshal object into field tags of type []string"},
      {R"({"big":3,"tags":["a",1,"c"]})", "json: cannot unmarshal number into field tags[1] of type string"},
      {R"({"big":3,"points":{"p":{"Min":"x","Mult":2}}})",
       "json: cannot unmarshal string into field points.p.Min of type int32"},
      {R"({"big":3,"curve":[1]})", "json: cannot unmarshal number into field curve[0] of type object"},
      {R"({"on":1,"big":3,"name":true})", "json: cannot unmarshal number into field on of type bool"},
  };
  for (const Case& c : cases) {
    Rec r;
    Status s = unmarshal(c.json, r);
    ASSERT_FALSE(s.has_value()) << c.json;
    EXPECT_EQ(s.error().message(), c.error);
    EXPECT_EQ(r.big, 3) << c.json;  // the rest is still read
  }
  // Elements of the wrong type stay zero, the others are kept.
  Rec r;
  EXPECT_FALSE(unmarshal(R"({"tags":["a",1,"c"],"points":{"p":{"Min":"x","Mult":2}}})", r).has_value());
  EXPECT_EQ(r.tags, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(r.points["p"].Mult, 2);

  Point p;
  EXPECT_EQ(unmarshal("[1]", p).error().message(), "json: cannot unmarshal array into value of type object");
  EXPECT_EQ(unmarshal("{\"Min\":", p).error().message(), "json: unexpected end of JSON input");
}

TEST(JsonRecord, StrictMode) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"Min":1,"Mult":2})", nullptr},
      {R"({"min":1})", "json: unknown field \"min\""},
      {R"({"Min":1,"extra":true})", "json: unknown field \"extra\""},
      {R"({"Min":1,"Min":2})", "json: duplicate key \"Min\" (offset 9)"},
      {R"({"Min":1} {})", "json: invalid character \"{\" after top-level value (offset 10)"},
  };
  for (const Case& c : cases) {
    Point p;
    Status s = unmarshal(c.json, p, {.strict = true});
    if (!c.error) {
      EXPECT_TRUE(s.has_value()) << c.json;
      EXPECT_TRUE(unmarshal(c.json, p).has_value()) << c.json;
    } else {
      ASSERT_FALSE(s.has_value()) << c.json;
      EXPECT_EQ(s.error().message(), c.error);
    }
  }
  Rec r;
  Status s = unmarshal(R"({"points":{"p":{"Min":1,"x":2}}})", r, {.strict = true});
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(), "json: unknown field \"x\" in points.p");
  EXPECT_EQ(r.points["p"].Min, 1);
  EXPECT_FALSE(unmarshal(R"({"Min":1})", r.points["q"], {.strict = true, .maxBytes = 5}).has_value());
}

TEST(JsonRecord, RawKeptAsRead) {
  Rec r;
  ASSERT_TRUE(unmarshal("{\"raw\": {\"a\" : \"\\u0041<\"}, \"any\": [1.50]}", r).has_value());
  EXPECT_EQ(r.raw.text, "{\"a\" : \"\\u0041<\"}");
  EXPECT_EQ(*write(r.any), "[1.50]");
  EXPECT_EQ(*marshal(r), R"({"name":"","flag":null,"small":0,"f32":0,"mode":0,"nil_list":null,"wh":[0,0],)"
                         R"("points":{},"raw":{"a":"\u0041\u003c"},"any":[1.50]})");
  // Read from a value tree without source text: the compact form.
  Rec t;
  ASSERT_TRUE(fromValue(*parse("{\"raw\": [ 1 , \"<\" ]}"), t).has_value());
  EXPECT_EQ(t.raw.text, "[1,\"<\"]");
}

}  // namespace
}  // namespace lw::json
