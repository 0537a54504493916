#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "base/format.h"

namespace lw::json {

namespace {

bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when the byte there does not start one
// (overlong forms, surrogates, values above U+10FFFF and truncated sequences are all ill-formed).
std::size_t utf8SeqLen(std::string_view s, std::size_t i, char32_t* cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n = s.size() - i;
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    if (n < 2 || (b(i + 1) & 0xC0) != 0x80) return 0;
    *cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3) return 0;
    unsigned char c1 = b(i + 1), c2 = b(i + 2);
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c1 < lo || c1 > hi || (c2 & 0xC0) != 0x80) return 0;
    *cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4) return 0;
    unsigned char c1 = b(i + 1), c2 = b(i + 2), c3 = b(i + 3);
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (c1 < lo || c1 > hi || (c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80) return 0;
    *cp = ((c & 0x07u) << 18) | ((c1 & 0x3Fu) << 12) | ((c2 & 0x3Fu) << 6) | (c3 & 0x3Fu);
    return 4;
  }
  return 0;
}

void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr char kHex[] = "0123456789abcdef";

// Writes s as a JSON string literal: quotes and backslashes escaped, control characters as \n, \r, \t
// or \u00XX, <, > and & escaped when escapeHTML, U+2028 and U+2029 always escaped, every byte that does
// not start a well-formed UTF-8 sequence written as \ufffd.
void writeString(std::string& out, std::string_view s, bool escapeHTML) {
  out += '"';
  std::size_t start = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t upto) {
    if (start < upto) out.append(s.data() + start, upto - start);
  };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      bool safe = c >= 0x20 && c != '"' && c != '\\' && !(escapeHTML && (c == '<' || c == '>' || c == '&'));
      if (safe) {
        ++i;
        continue;
      }
      flush(i);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
      }
      ++i;
      start = i;
      continue;
    }
    char32_t cp = 0;
    std::size_t n = utf8SeqLen(s, i, &cp);
    if (n == 0) {
      flush(i);
      out += "\\ufffd";
      ++i;
      start = i;
      continue;
    }
    if (cp == 0x2028 || cp == 0x2029) {
      flush(i);
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      i += n;
      start = i;
      continue;
    }
    i += n;
  }
  flush(s.size());
  out += '"';
}

bool isWS(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Length of the JSON number at the start of s (RFC 8259 grammar), 0 when there is none.
std::size_t scanNumber(std::string_view s) {
  std::size_t i = 0;
  auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
  if (i < s.size() && s[i] == '-') ++i;
  if (!digit(i)) return 0;
  if (s[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < s.size() && s[i] == '.') {
    if (!digit(i + 1)) return 0;
    ++i;
    while (digit(i)) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (!digit(k)) return 0;
    while (digit(k)) ++k;
    i = k;
  }
  return i;
}

bool isNumberText(std::string_view s) { return !s.empty() && scanNumber(s) == s.size(); }

bool isIntegerText(std::string_view s) {
  if (!isNumberText(s)) return false;
  return s.find_first_of(".eE") == std::string_view::npos;
}

// Where a number text too large or too small for from_chars sits: true when its magnitude is above 1
// (an overflow), false when below (an underflow to zero).
bool magnitudeAboveOne(std::string_view s) {
  std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  long long pointPos = 0;  // decimal exponent of the first significant digit
  bool seenNonZero = false;
  long long intDigits = 0;
  long long leadingFracZeros = 0;
  bool inFrac = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      inFrac = true;
      continue;
    }
    if (!inFrac) {
      if (seenNonZero || s[i] != '0') {
        seenNonZero = true;
        ++intDigits;
      }
    } else if (!seenNonZero) {
      if (s[i] == '0') {
        ++leadingFracZeros;
      } else {
        seenNonZero = true;
      }
    }
  }
  pointPos = intDigits > 0 ? intDigits - 1 : -(leadingFracZeros + 1);
  long long exp = 0;
  if (i < s.size()) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    for (; i < s.size(); ++i) {
      if (exp < 1000000000LL) exp = exp * 10 + (s[i] - '0');
    }
    if (neg) exp = -exp;
  }
  return pointPos + exp >= 0;
}

template <class F>
Result<F> parseFloatText(std::string_view s) {
  if (!isNumberText(s)) return fail(format("json: invalid number literal %q", s));
  F v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitudeAboveOne(s)) return fail(format("json: number %s is out of range", s));
    return s[0] == '-' ? -F(0) : F(0);
  }
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return fail(format("json: invalid number literal %q", s));
  if (!std::isfinite(v)) return fail(format("json: number %s is out of range", s));
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Value

Value Value::boolean(bool b) {
  Value v;
  v.type_ = Type::Bool;
  v.b_ = b;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.type_ = Type::String;
  v.s_ = std::move(s);
  return v;
}

Value Value::number(double d) {
  Value v;
  v.type_ = Type::Number;
  auto t = numberToText(d, false);
  if (t) {
    v.s_ = std::move(*t);
  } else {
    v.nonFinite_ = true;
    v.s_ = formatFloatShortest(d, false);
  }
  return v;
}

Value Value::number32(float f) {
  Value v;
  v.type_ = Type::Number;
  auto t = numberToText(f, true);
  if (t) {
    v.s_ = std::move(*t);
  } else {
    v.nonFinite_ = true;
    v.s_ = formatFloatShortest(f, true);
  }
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  v.type_ = Type::Number;
  v.s_ = std::to_string(i);
  return v;
}

Value Value::uinteger(std::uint64_t u) {
  Value v;
  v.type_ = Type::Number;
  v.s_ = std::to_string(u);
  return v;
}

Value Value::numberText(std::string text) {
  Value v;
  v.type_ = Type::Number;
  v.s_ = std::move(text);
  return v;
}

Value Value::array() {
  Value v;
  v.type_ = Type::Array;
  return v;
}

Value Value::object() {
  Value v;
  v.type_ = Type::Object;
  return v;
}

Value Value::raw(const RawJSON& r) {
  if (r.empty()) return Value();
  Value v;
  v.type_ = Type::Raw;
  v.s_ = r.text;
  return v;
}

Result<double> Value::toDouble() const {
  if (type_ != Type::Number) return fail("json: value is not a number");
  if (nonFinite_) return fail(format("json: unsupported value: %s", s_));
  return parseFloatText<double>(s_.empty() ? std::string_view("0") : std::string_view(s_));
}

Result<float> Value::toFloat() const {
  if (type_ != Type::Number) return fail("json: value is not a number");
  if (nonFinite_) return fail(format("json: unsupported value: %s", s_));
  return parseFloatText<float>(s_.empty() ? std::string_view("0") : std::string_view(s_));
}

Result<std::int64_t> Value::toInt() const {
  if (type_ != Type::Number) return fail("json: value is not a number");
  if (!isIntegerText(s_)) return fail(format("json: number %s is not an integer", s_));
  std::int64_t v = 0;
  auto r = std::from_chars(s_.data(), s_.data() + s_.size(), v);
  if (r.ec != std::errc() || r.ptr != s_.data() + s_.size()) {
    return fail(format("json: number %s overflows a 64-bit integer", s_));
  }
  return v;
}

Result<std::uint64_t> Value::toUint() const {
  if (type_ != Type::Number) return fail("json: value is not a number");
  if (!isIntegerText(s_) || s_[0] == '-') return fail(format("json: number %s is not an unsigned integer", s_));
  std::uint64_t v = 0;
  auto r = std::from_chars(s_.data(), s_.data() + s_.size(), v);
  if (r.ec != std::errc() || r.ptr != s_.data() + s_.size()) {
    return fail(format("json: number %s overflows a 64-bit unsigned integer", s_));
  }
  return v;
}

Value& Value::push(Value v) {
  items_.push_back(std::move(v));
  return items_.back();
}

Value& Value::add(std::string key, Value v) {
  members_.emplace_back(std::move(key), std::move(v));
  return members_.back().second;
}

const Value* Value::findExact(std::string_view key) const {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

const Value* Value::find(std::string_view key) const {
  if (const Value* v = findExact(key)) return v;
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (asciiEqualFold(it->first, key)) return &it->second;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Parser

class Parser {
 public:
  Parser(std::string_view text, const ParseOptions& opt) : s_(text), opt_(opt) {}

  Result<Value> run() {
    if (opt_.maxBytes > 0 && s_.size() > opt_.maxBytes) {
      return fail(format("json: input of %d bytes exceeds the limit of %d bytes", s_.size(), opt_.maxBytes));
    }
    skipWS();
    Value v;
    if (!parseValue(v, 0)) return fail(err_);
    skipWS();
    if (pos_ != s_.size()) return fail(errAt("invalid character %s after top-level value"));
    return v;
  }

 private:
  std::string_view s_;
  const ParseOptions& opt_;
  std::size_t pos_ = 0;
  std::string err_;

  void skipWS() {
    while (pos_ < s_.size() && isWS(s_[pos_])) ++pos_;
  }

  std::string describe() const {
    if (pos_ >= s_.size()) return "end of input";
    unsigned char c = static_cast<unsigned char>(s_[pos_]);
    if (c >= 0x20 && c < 0x7F) return format("%q", std::string(1, static_cast<char>(c)));
    return format("byte 0x%02x", static_cast<unsigned>(c));
  }

  std::string errAt(std::string_view what) {
    std::string d = describe();
    std::string msg = format(what, d);
    if (pos_ >= s_.size()) return "json: unexpected end of JSON input";
    return format("json: %s (offset %d)", msg, pos_);
  }

  bool setErr(std::string_view what) {
    err_ = errAt(what);
    return false;
  }

  bool parseValue(Value& v, int depth) {
    std::size_t start = pos_;
    if (pos_ >= s_.size()) return setErr("unexpected %s looking for beginning of value");
    bool ok = false;
    switch (s_[pos_]) {
      case '{': ok = parseObject(v, depth + 1); break;
      case '[': ok = parseArray(v, depth + 1); break;
      case '"':
        v.type_ = Value::Type::String;
        ok = parseString(v.s_);
        break;
      case 't': ok = literal("true", v, Value::Type::Bool, true); break;
      case 'f': ok = literal("false", v, Value::Type::Bool, false); break;
      case 'n': ok = literal("null", v, Value::Type::Null, false); break;
      default: {
        std::size_t n = scanNumber(s_.substr(pos_));
        if (n == 0) {
          if (s_[pos_] == '-' || (s_[pos_] >= '0' && s_[pos_] <= '9')) {
            // Point at the offending character inside the number.
            std::size_t k = pos_ + 1;
            while (k < s_.size() && ((s_[k] >= '0' && s_[k] <= '9') || s_[k] == '.' || s_[k] == 'e' || s_[k] == 'E' ||
                                     s_[k] == '+' || s_[k] == '-'))
              ++k;
            pos_ = k;
            return setErr("invalid character %s in numeric literal");
          }
          return setErr("invalid character %s looking for beginning of value");
        }
        v.type_ = Value::Type::Number;
        v.s_.assign(s_.substr(pos_, n));
        pos_ += n;
        ok = true;
      }
    }
    if (ok && opt_.keepRaw) v.src_.assign(s_.substr(start, pos_ - start));
    return ok;
  }

  bool literal(std::string_view word, Value& v, Value::Type t, bool b) {
    if (s_.substr(pos_, word.size()) != word) {
      std::size_t k = 0;
      while (k < word.size() && pos_ + k < s_.size() && s_[pos_ + k] == word[k]) ++k;
      pos_ += k;
      return setErr(k == 0 ? "invalid character %s looking for beginning of value" : "invalid character %s in literal");
    }
    pos_ += word.size();
    v.type_ = t;
    v.b_ = b;
    return true;
  }

  bool checkDepth(int depth) {
    int cap = std::min(opt_.maxDepth, kMaxNesting);
    if (depth > cap) {
      err_ = format("json: exceeded max depth of %d (offset %d)", cap, pos_);
      return false;
    }
    return true;
  }

  bool parseArray(Value& v, int depth) {
    if (!checkDepth(depth)) return false;
    v.type_ = Value::Type::Array;
    ++pos_;  // '['
    skipWS();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      skipWS();
      Value& item = v.items_.emplace_back();
      if (!parseValue(item, depth)) return false;
      skipWS();
      if (pos_ >= s_.size()) return setErr("unexpected %s");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return setErr("invalid character %s after array element");
    }
  }

  bool parseObject(Value& v, int depth) {
    if (!checkDepth(depth)) return false;
    v.type_ = Value::Type::Object;
    ++pos_;  // '{'
    skipWS();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    std::unordered_set<std::string> seen;  // strict mode only
    for (;;) {
      skipWS();
      if (pos_ >= s_.size() || s_[pos_] != '"') return setErr("invalid character %s looking for beginning of object key string");
      std::string key;
      std::size_t keyPos = pos_;
      if (!parseString(key)) return false;
      skipWS();
      if (pos_ >= s_.size() || s_[pos_] != ':') return setErr("invalid character %s after object key");
      ++pos_;
      skipWS();
      Member& m = v.members_.emplace_back(std::move(key), Value());
      if (opt_.strict && !seen.insert(m.first).second) {
        pos_ = keyPos;
        err_ = format("json: duplicate key %q (offset %d)", m.first, keyPos);
        return false;
      }
      if (!parseValue(m.second, depth)) return false;
      skipWS();
      if (pos_ >= s_.size()) return setErr("unexpected %s");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return setErr("invalid character %s after object key:value pair");
    }
  }

  static int hexVal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  int readU4(std::size_t at) const {
    if (at + 4 > s_.size()) return -1;
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int h = hexVal(s_[at + k]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }

  // Reads a string literal at pos_ (which holds '"'). Invalid UTF-8 bytes become U+FFFD, lone surrogate
  // escapes become U+FFFD.
  bool parseString(std::string& out) {
    ++pos_;
    out.clear();
    for (;;) {
      std::size_t runStart = pos_;
      while (pos_ < s_.size()) {
        unsigned char c = static_cast<unsigned char>(s_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++pos_;
      }
      out.append(s_.data() + runStart, pos_ - runStart);
      if (pos_ >= s_.size()) return setErr("unexpected %s in string literal");
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return setErr("invalid character %s in string literal");
      if (c >= 0x80) {
        char32_t cp = 0;
        std::size_t n = utf8SeqLen(s_, pos_, &cp);
        if (n == 0) {
          out += "\xEF\xBF\xBD";
          ++pos_;
        } else {
          out.append(s_.data() + pos_, n);
          pos_ += n;
        }
        continue;
      }
      // Escape.
      ++pos_;
      if (pos_ >= s_.size()) return setErr("unexpected %s in string escape code");
      char e = s_[pos_];
      switch (e) {
        case '"': out += '"'; ++pos_; break;
        case '\\': out += '\\'; ++pos_; break;
        case '/': out += '/'; ++pos_; break;
        case 'b': out += '\b'; ++pos_; break;
        case 'f': out += '\f'; ++pos_; break;
        case 'n': out += '\n'; ++pos_; break;
        case 'r': out += '\r'; ++pos_; break;
        case 't': out += '\t'; ++pos_; break;
        case 'u': {
          int u = readU4(pos_ + 1);
          if (u < 0) {
            std::size_t k = pos_ + 1;
            while (k < s_.size() && k < pos_ + 5 && hexVal(s_[k]) >= 0) ++k;
            pos_ = k;
            return setErr("invalid character %s in \\u hexadecimal character escape");
          }
          pos_ += 5;
          char32_t cp = static_cast<char32_t>(u);
          if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A high surrogate followed by an escaped low one forms a pair; anything else is U+FFFD.
            if (cp <= 0xDBFF && pos_ + 1 < s_.size() && s_[pos_] == '\\' && s_[pos_ + 1] == 'u') {
              int lo = readU4(pos_ + 2);
              if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(lo) - 0xDC00);
                pos_ += 6;
                appendUTF8(out, cp);
                break;
              }
            }
            cp = 0xFFFD;
          }
          appendUTF8(out, cp);
          break;
        }
        default:
          return setErr("invalid character %s in string escape code");
      }
    }
  }
};

Result<Value> parse(std::string_view text, const ParseOptions& opt) { return Parser(text, opt).run(); }

// ---------------------------------------------------------------------------------------------------------
// Writer

namespace {

void newline(std::string& out, int indent, int depth) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(depth), ' ');
}

// Copies an already valid JSON text token by token: white space dropped (or re-indented), strings kept as
// written except for the output escaping rules (HTML characters, U+2028/2029, invalid UTF-8).
void writeRaw(std::string& out, std::string_view t, const WriteOptions& opt, int depth) {
  bool needIndent = false;  // an element follows an opening bracket
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (isWS(c)) {
      ++i;
      continue;
    }
    if (opt.indent >= 0 && needIndent && c != ']' && c != '}') {
      newline(out, opt.indent, depth);
    }
    needIndent = false;
    switch (c) {
      case '[':
      case '{':
        out += c;
        ++depth;
        needIndent = true;
        ++i;
        break;
      case ']':
      case '}': {
        --depth;
        // An empty container stays "[]" / "{}".
        char last = out.empty() ? '\0' : out.back();
        if (opt.indent >= 0 && last != '[' && last != '{') newline(out, opt.indent, depth);
        out += c;
        ++i;
        break;
      }
      case ',':
        out += ',';
        if (opt.indent >= 0) newline(out, opt.indent, depth);
        ++i;
        break;
      case ':':
        out += ':';
        if (opt.indent >= 0) out += ' ';
        ++i;
        break;
      case '"': {
        out += '"';
        ++i;
        while (i < t.size() && t[i] != '"') {
          unsigned char b = static_cast<unsigned char>(t[i]);
          if (b == '\\') {
            out += t[i];
            out += t[i + 1];
            i += 2;
            continue;
          }
          if (b < 0x80) {
            if (opt.escapeHTML && (b == '<' || b == '>' || b == '&')) {
              out += "\\u00";
              out += kHex[b >> 4];
              out += kHex[b & 0xF];
            } else {
              out += static_cast<char>(b);
            }
            ++i;
            continue;
          }
          char32_t cp = 0;
          std::size_t n = utf8SeqLen(t, i, &cp);
          if (n == 0) {
            out += "\\ufffd";
            ++i;
          } else if (cp == 0x2028 || cp == 0x2029) {
            out += cp == 0x2028 ? "\\u2028" : "\\u2029";
            i += n;
          } else {
            out.append(t.data() + i, n);
            i += n;
          }
        }
        out += '"';
        ++i;
        break;
      }
      default:
        out += c;
        ++i;
    }
  }
}

bool writeValue(std::string& out, const Value& v, const WriteOptions& opt, int depth, std::string& err) {
  switch (v.type()) {
    case Value::Type::Null: out += "null"; return true;
    case Value::Type::Bool: out += v.asBool() ? "true" : "false"; return true;
    case Value::Type::String: writeString(out, v.asString(), opt.escapeHTML); return true;
    case Value::Type::Number: {
      const std::string& t = v.asString();
      if (t.empty()) {
        out += '0';
        return true;
      }
      if (!isNumberText(t)) {
        err = format("json: unsupported value: %s", t);
        return false;
      }
      out += t;
      return true;
    }
    case Value::Type::Raw: {
      ParseOptions po;
      po.maxDepth = kMaxNesting - depth;
      auto parsed = parse(v.asString(), po);
      if (!parsed) {
        err = format("json: error writing raw value: %s", parsed.error().message());
        return false;
      }
      writeRaw(out, v.asString(), opt, depth);
      return true;
    }
    case Value::Type::Array: {
      if (depth >= kMaxNesting) {
        err = format("json: exceeded max depth of %d", kMaxNesting);
        return false;
      }
      out += '[';
      if (v.items().empty()) {
        out += ']';
        return true;
      }
      bool first = true;
      for (const Value& item : v.items()) {
        if (!first) out += ',';
        first = false;
        if (opt.indent >= 0) newline(out, opt.indent, depth + 1);
        if (!writeValue(out, item, opt, depth + 1, err)) return false;
      }
      if (opt.indent >= 0) newline(out, opt.indent, depth);
      out += ']';
      return true;
    }
    case Value::Type::Object: {
      if (depth >= kMaxNesting) {
        err = format("json: exceeded max depth of %d", kMaxNesting);
        return false;
      }
      out += '{';
      if (v.members().empty()) {
        out += '}';
        return true;
      }
      bool first = true;
      for (const Member& m : v.members()) {
        if (!first) out += ',';
        first = false;
        if (opt.indent >= 0) newline(out, opt.indent, depth + 1);
        writeString(out, m.first, opt.escapeHTML);
        out += ':';
        if (opt.indent >= 0) out += ' ';
        if (!writeValue(out, m.second, opt, depth + 1, err)) return false;
      }
      if (opt.indent >= 0) newline(out, opt.indent, depth);
      out += '}';
      return true;
    }
  }
  return true;
}

}  // namespace

Result<std::string> write(const Value& v, const WriteOptions& opt) {
  std::string out;
  std::string err;
  if (!writeValue(out, v, opt, 0, err)) return fail(err);
  return out;
}

Result<std::string> numberToText(double v, bool float32) {
  if (!std::isfinite(v)) return fail(format("json: unsupported value: %s", formatFloatShortest(v, float32)));
  std::string out, err;
  stream::appendNumber(out, v, float32, err);
  return out;
}

namespace stream {

bool appendNumber(std::string& out, double v, bool float32, std::string& err) {
  if (!std::isfinite(v)) {
    err = format("json: unsupported value: %s", formatFloatShortest(v, float32));
    return false;
  }
  char buf[64];
  double a = std::fabs(v);
  bool expForm = false;
  if (a != 0) {
    if (float32) {
      float fa = static_cast<float>(a);
      expForm = fa < 1e-6f || fa >= 1e21f;
    } else {
      expForm = a < 1e-6 || a >= 1e21;
    }
  }
  // The shortest digits come from the scientific form; the plain form lays them out with zeros, never
  // with the exact binary expansion ("123456789012345680000", not "...683968").
  std::to_chars_result r = float32
                               ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                               : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::size_t n = static_cast<std::size_t>(r.ptr - buf);
  if (expForm) {
    // "1e-07" -> "1e-7"; positive exponents keep their two digits ("1e+21").
    if (n >= 4 && buf[n - 4] == 'e' && buf[n - 3] == '-' && buf[n - 2] == '0') {
      out.append(buf, n - 2);
      out += buf[n - 1];
    } else {
      out.append(buf, n);
    }
    return true;
  }
  const char* e = std::find(buf, r.ptr, 'e');
  int exp = 0;
  for (const char* q = e + 2; q < r.ptr; ++q) exp = exp * 10 + (*q - '0');  // e, sign, digits
  if (e[1] == '-') exp = -exp;
  const char* m = buf;
  if (*m == '-') {
    out += '-';
    ++m;
  }
  char digits[64];
  std::size_t nd = 0;
  for (; m < e; ++m) {
    if (*m != '.') digits[nd++] = *m;
  }
  if (exp >= 0) {
    const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
    if (nd <= intLen) {
      out.append(digits, nd);
      out.append(intLen - nd, '0');
    } else {
      out.append(digits, intLen);
      out += '.';
      out.append(digits + intLen, nd - intLen);
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out.append(digits, nd);
  }
  return true;
}

void appendString(std::string& out, std::string_view s, bool escapeHTML) { writeString(out, s, escapeHTML); }

void newline(std::string& out, int indent, int depth) { lw::json::newline(out, indent, depth); }

bool appendValue(std::string& out, const Value& v, const WriteOptions& opt, int depth, std::string& err) {
  return writeValue(out, v, opt, depth, err);
}

}  // namespace stream

}  // namespace lw::json
