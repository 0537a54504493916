// The one JSON codec. Every file and message the program reads or writes as JSON goes through here; no
// module writes JSON text by hand.
//
// Writing follows the rules our stored files depend on:
//   - object members in the order they were added (records add them in their declared order);
//   - compact (no blanks) or indented layouts (indent = number of spaces per level, e.g. 1 for projects);
//   - strings: <, >, &, U+2028 and U+2029 escaped as \u003c, \u003e, \u0026, \u2028, \u2029; invalid UTF-8
//     becomes U+FFFD; control characters as \n, \r, \t or \u00XX; '"' and '\\' escaped;
//   - numbers in the shortest digits that read back exactly (float32 values at float32 precision), plain for
//     1e-6 <= |x| < 1e21 and for zero, else exponent form with no padding ("1e-7", "1e+21"), whole values
//     without ".0"; a non-finite number makes write() fail;
//   - raw members (RawJSON) are written from the text they were read with, compacted (and re-indented in
//     indented layouts), with the same string escaping rules.
// Reading:
//   - lenient mode (the default): record readers match keys exactly first, then without regard to ASCII case;
//     unknown keys are ignored; when a key appears twice the last one wins;
//   - strict mode, for trust boundaries: exact names only, unknown keys, duplicate keys (at any depth) and
//     trailing data are errors, and the byte and depth caps apply.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace lw::json {

class Value;
using Member = std::pair<std::string, Value>;

// A JSON value kept as the exact text it was read with (or empty when absent).
struct RawJSON {
  std::string text;
  bool empty() const { return text.empty(); }
  bool operator==(const RawJSON&) const = default;
};

class Value {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object, Raw };

  Value() = default;  // null
  static Value null() { return Value(); }
  static Value boolean(bool b);
  static Value string(std::string s);
  static Value number(double v);          // shortest float64 form; non-finite fails at write()
  static Value number32(float v);         // shortest float32 form
  static Value integer(std::int64_t v);
  static Value uinteger(std::uint64_t v);
  static Value numberText(std::string text);  // a number kept exactly as read
  static Value array();
  static Value object();
  static Value raw(const RawJSON& r);     // written from its text; an empty RawJSON writes null

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }

  bool asBool() const { return b_; }
  const std::string& asString() const { return s_; }  // String: the text; Number: the number's text; Raw: raw text
  Result<double> toDouble() const;                    // Number only; out-of-range is an error
  Result<float> toFloat() const;
  Result<std::int64_t> toInt() const;                 // Number with an integer value only
  Result<std::uint64_t> toUint() const;

  // Arrays.
  const std::vector<Value>& items() const { return items_; }
  std::vector<Value>& items() { return items_; }
  Value& push(Value v);

  // Objects: members in order.
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }
  Value& add(std::string key, Value v);  // appends (does not replace)
  // Lenient lookup: the last member with exactly this key, else the last whose key matches without regard
  // to ASCII case; nullptr when none.
  const Value* find(std::string_view key) const;
  const Value* findExact(std::string_view key) const;

  // The exact source text of this value when it was parsed with keepRaw, else empty.
  const std::string& sourceText() const { return src_; }

 private:
  friend class Parser;
  Type type_ = Type::Null;
  bool b_ = false;
  bool nonFinite_ = false;
  std::string s_;
  std::string src_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

// No JSON text or value tree may nest deeper than this many arrays and objects: the parser clamps
// ParseOptions::maxDepth to it and write() refuses deeper trees, so neither can run out of stack.
inline constexpr int kMaxNesting = 1000;

struct ParseOptions {
  bool strict = false;            // exact names are the readers' business; the parser refuses duplicate keys
  std::size_t maxBytes = 0;       // 0: no cap
  int maxDepth = 512;
  bool keepRaw = false;           // record sourceText() of every value (for RawJSON members)
};

// Parses exactly one JSON text (RFC 8259), with optional surrounding white space and nothing else after it.
Result<Value> parse(std::string_view text, const ParseOptions& opt = {});

struct WriteOptions {
  int indent = -1;                // -1: compact; otherwise spaces per level, newline "\n" between lines
  bool escapeHTML = true;         // < > & as \u003c \u003e \u0026
};

Result<std::string> write(const Value& v, const WriteOptions& opt = {});

// Shortest-number text for a double or float, the way write() prints them; fails on a non-finite value.
Result<std::string> numberToText(double v, bool float32);

// The pieces write() is made of, for writers that produce the same text without building a Value tree
// first (records, see json_record.h). depth is the nesting level of the value being written.
namespace stream {
// Appends the number as write() prints it; for a non-finite value appends nothing, sets err as write()
// would and returns false.
bool appendNumber(std::string& out, double v, bool float32, std::string& err);
void appendString(std::string& out, std::string_view s, bool escapeHTML);
void newline(std::string& out, int indent, int depth);
// Appends v as write() would at that depth; false with err set when write() would fail.
bool appendValue(std::string& out, const Value& v, const WriteOptions& opt, int depth, std::string& err);
}  // namespace stream

}  // namespace lw::json
