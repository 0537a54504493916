// Encoding and decoding C++ records with the JSON codec.
//
// A record lists its members once, in their declared order, in a function found by argument-dependent
// lookup; the same list drives writing and reading:
//
//   struct Lamp {
//     std::string name;
//     std::optional<bool> on;            // three states: absent / false / true
//     std::vector<std::string> tags;
//     std::map<std::string, int> levels; // written ordered by key
//     float gain = 0;                    // float fields are written at float32 precision
//   };
//   template <class IO> void jsonFields(IO& io, Lamp& l) {
//     io("name", l.name);                     // always written
//     io("on", l.on);                         // always written; absent is written as null
//     io("tags", l.tags, json::omitEmpty);    // left out while empty
//     io("levels", l.levels, json::nullIfEmpty);  // an empty map is written as null
//     io("gain", l.gain, json::omitEmpty);
//   }
//
//   Result<std::string> text = json::marshal(lamp);          // compact; {.indent = 1} for indented
//   Status st = json::unmarshal(text, lamp);                 // lenient
//   Status st = json::unmarshal(text, lamp, {.strict = true});
//
// Supported member types: bool, integers and enums (as their integer value), float (float32 digits),
// double, std::string, std::optional<T>, std::vector<T>, std::array<T, N>, std::map<std::string, T>,
// RawJSON (kept as read), json::Value (any value), other records, and any type T with the two functions
//   Value jsonEncode(const T&);  Status jsonDecode(const Value&, T&);
// found by argument-dependent lookup.
//
// Writing:
//   - always (the default): the member is written; an absent optional is written as null;
//   - omitEmpty: left out when false, 0, empty text, empty list or map, absent optional, empty RawJSON or a
//     null Value; a record or a fixed-size array is never empty;
//   - nullIfEmpty: an empty list or map is written as null instead of [] or {} (a list that was never made);
//   - omitZero: left out when zero: as omitEmpty, and also a fixed-size array or a record whose members are
//     all zero (every member, whatever its own options);
//   - rawText: the std::string member holds a JSON text and is handled as a RawJSON member.
//
// Reading (the way Go's encoding/json reads):
//   - the object's members are taken in order; each is matched to a record member by exact name, else
//     (lenient mode) by name without regard to ASCII case; when a key comes twice the last one wins;
//   - unknown keys are ignored (lenient) or an error (strict); strict mode also matches exact names only and
//     refuses duplicate keys, trailing data and input past the size and depth caps;
//   - members missing from the object keep their current value, so decode into a record holding defaults;
//   - null leaves a member as it is, except that it empties an optional, a list or a map;
//   - a list is replaced; a map keeps its entries and gets the object's ones added; a fixed-size array is
//     filled from the front and the rest zeroed; an optional that is absent is created before decoding;
//   - a value of the wrong type (or a number that does not fit) leaves that member as it was and is reported
//     as "json: cannot unmarshal string into field a.b of type int", while the other members are still
//     filled; the first such error is returned once the whole value has been read.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/json_fields.h"

namespace lw::json {


struct DecodeOptions {
  bool strict = false;      // exact names, unknown and duplicate keys are errors, trailing data refused
  std::size_t maxBytes = 0; // 0: no cap
  int maxDepth = 512;
};

class RecordWriter;
class RecordReader;

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
concept Custom = requires(const T& c, T& m, const Value& v) {
  { jsonEncode(c) } -> std::same_as<Value>;
  { jsonDecode(v, m) } -> std::same_as<Status>;
};

template <class T>
concept Record = !Custom<T> && requires(RecordWriter& w, T& t) { jsonFields(w, t); };

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

struct DecodeState {
  bool strict = false;
  std::optional<Error> first;  // the first member-level error; reading goes on after it
  void note(Error e) {
    if (!first) first = std::move(e);
  }
};

std::string kindOf(const Value& v);  // "string", "number", "bool", "array", "object", "null"
Error typeError(const Value& v, const std::string& path, std::string_view type);
Error typeErrorNumber(const Value& v, const std::string& path, std::string_view type);
std::string joinPath(const std::string& path, std::string_view key);
std::string rawTextOf(const Value& v);  // the value's source text, else its compact form
bool asciiEqualFold(std::string_view a, std::string_view b);

template <class T>
std::string typeName();

template <class T>
bool isEmpty(const T& x);

template <class T>
bool isZero(const T& x);

template <class T>
Value encodeValue(const T& x, unsigned opt);

template <class T>
void decodeValue(const Value& v, T& x, const std::string& path, DecodeState& st);

}  // namespace detail

// The writing side of jsonFields: adds members in the order they are listed.
class RecordWriter {
 public:
  static constexpr bool reading = false;
  explicit RecordWriter(Value& obj) : obj_(obj) {}

  template <class T>
  void operator()(std::string_view key, const T& x, unsigned opt = always) {
    if ((opt & omitEmpty) && detail::isEmpty(x)) return;
    if ((opt & omitZero) && detail::isZero(x)) return;
    if constexpr (std::is_same_v<T, std::string>) {
      if (opt & rawText) {
        obj_.add(std::string(key), Value::raw(RawJSON{x}));
        return;
      }
    }
    obj_.add(std::string(key), detail::encodeValue(x, opt));
  }

 private:
  Value& obj_;
};

// The reading side of jsonFields: collects the members, then matches the object's keys against them.
class RecordReader {
 public:
  static constexpr bool reading = true;
  RecordReader(std::string path, detail::DecodeState& st) : path_(std::move(path)), st_(st) {}

  template <class T>
  void operator()(std::string_view key, T& x, unsigned opt = always) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (opt & rawText) {
        fields_.push_back(Field{key, [&x](const Value& v) { x = detail::rawTextOf(v); }});
        return;
      }
    }
    fields_.push_back(Field{key, [&x, this, key](const Value& v) {
                              detail::decodeValue(v, x, detail::joinPath(path_, key), st_);
                            }});
  }

  // Reads the object's members into the collected fields.
  void apply(const Value& obj);

 private:
  struct Field {
    std::string_view key;
    std::function<void(const Value&)> decode;
  };
  std::string path_;
  detail::DecodeState& st_;
  std::vector<Field> fields_;
};

namespace detail {

// True when T (or anything it holds) has a RawJSON member, so parsing must keep source texts.
template <class T>
bool holdsRaw(int depth);

struct RawProbe {
  static constexpr bool reading = false;
  int depth = 0;
  bool found = false;
  template <class T>
  void operator()(std::string_view, const T&, unsigned opt = always) {
    if (!found) found = (opt & rawText) != 0 || holdsRaw<T>(depth + 1);
  }
};

template <class T>
bool holdsRaw(int depth) {
  if (depth > 16) return false;
  if constexpr (std::is_same_v<T, RawJSON>) {
    return true;
  } else if constexpr (IsOptional<T>::value || IsVector<T>::value || IsStdArray<T>::value || IsStringMap<T>::value) {
    if constexpr (IsStringMap<T>::value) {
      return holdsRaw<typename T::mapped_type>(depth + 1);
    } else {
      return holdsRaw<typename T::value_type>(depth + 1);
    }
  } else if constexpr (Record<T>) {
    if constexpr (std::is_default_constructible_v<T>) {
      T probe{};
      RawProbe p{depth, false};
      jsonFields(p, probe);
      return p.found;
    } else {
      return true;
    }
  } else {
    return false;
  }
}

template <class T>
std::string typeName() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_enum_v<T>) {
    return typeName<std::underlying_type_t<T>>();
  } else if constexpr (Integer<T>) {
    return std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
  } else if constexpr (std::is_same_v<T, float>) {
    return "float32";
  } else if constexpr (std::is_same_v<T, double>) {
    return "float64";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (IsOptional<T>::value) {
    return typeName<typename T::value_type>();
  } else if constexpr (IsVector<T>::value) {
    return "[]" + typeName<typename T::value_type>();
  } else if constexpr (IsStdArray<T>::value) {
    return "[" + std::to_string(std::tuple_size_v<T>) + "]" + typeName<typename T::value_type>();
  } else if constexpr (IsStringMap<T>::value) {
    return "map[string]" + typeName<typename T::mapped_type>();
  } else {
    return "object";
  }
}

template <class T>
bool isEmpty(const T& x) {
  if constexpr (std::is_same_v<T, bool>) {
    return !x;
  } else if constexpr (std::is_enum_v<T>) {
    return x == T{};
  } else if constexpr (std::is_arithmetic_v<T>) {
    return x == 0;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return x.empty();
  } else if constexpr (IsOptional<T>::value) {
    return !x.has_value();
  } else if constexpr (IsVector<T>::value || IsStringMap<T>::value) {
    return x.empty();
  } else if constexpr (IsStdArray<T>::value) {
    return std::tuple_size_v<T> == 0;
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    return x.empty();
  } else if constexpr (std::is_same_v<T, Value>) {
    return x.isNull();
  } else {
    return false;
  }
}

struct ZeroProbe {
  static constexpr bool reading = false;
  bool zero = true;
  template <class T>
  void operator()(std::string_view, const T& x, unsigned = always) {
    if (zero) zero = isZero(x);
  }
};

template <class T>
bool isZero(const T& x) {
  if constexpr (IsStdArray<T>::value) {
    for (const auto& e : x) {
      if (!isZero(e)) return false;
    }
    return true;
  } else if constexpr (Record<T>) {
    ZeroProbe p;
    jsonFields(p, const_cast<T&>(x));
    return p.zero;
  } else {
    return isEmpty(x);
  }
}

template <class T>
Value encodeValue(const T& x, unsigned opt) {
  if constexpr (Custom<T>) {
    return jsonEncode(x);
  } else if constexpr (std::is_same_v<T, bool>) {
    return Value::boolean(x);
  } else if constexpr (std::is_enum_v<T>) {
    return encodeValue(static_cast<std::underlying_type_t<T>>(x), opt);
  } else if constexpr (Integer<T>) {
    if constexpr (std::is_signed_v<T>) {
      return Value::integer(static_cast<std::int64_t>(x));
    } else {
      return Value::uinteger(static_cast<std::uint64_t>(x));
    }
  } else if constexpr (std::is_same_v<T, float>) {
    return Value::number32(x);
  } else if constexpr (std::is_same_v<T, double>) {
    return Value::number(x);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Value::string(x);
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    return Value::raw(x);
  } else if constexpr (std::is_same_v<T, Value>) {
    return x;
  } else if constexpr (IsOptional<T>::value) {
    if (!x) return Value::null();
    return encodeValue(*x, opt);
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
    if constexpr (IsVector<T>::value) {
      if ((opt & nullIfEmpty) && x.empty()) return Value::null();
    }
    Value a = Value::array();
    a.items().reserve(x.size());
    for (const auto& e : x) a.push(encodeValue(e, always));
    return a;
  } else if constexpr (IsStringMap<T>::value) {
    if ((opt & nullIfEmpty) && x.empty()) return Value::null();
    Value o = Value::object();
    for (const auto& [k, e] : x) o.add(k, encodeValue(e, always));
    return o;
  } else if constexpr (Record<T>) {
    Value o = Value::object();
    RecordWriter w(o);
    jsonFields(w, const_cast<T&>(x));  // the writer only reads
    return o;
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form: add jsonFields, or jsonEncode and jsonDecode");
  }
}

template <class T>
void decodeInteger(const Value& v, T& x, const std::string& path, DecodeState& st) {
  if (v.isNull()) return;
  if (!v.isNumber()) return st.note(typeError(v, path, typeName<T>()));
  if constexpr (std::is_signed_v<T>) {
    auto i = v.toInt();
    if (!i || *i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max()) {
      return st.note(typeErrorNumber(v, path, typeName<T>()));
    }
    x = static_cast<T>(*i);
  } else {
    auto u = v.toUint();
    if (!u || *u > std::numeric_limits<T>::max()) return st.note(typeErrorNumber(v, path, typeName<T>()));
    x = static_cast<T>(*u);
  }
}

template <class T>
void decodeValue(const Value& v, T& x, const std::string& path, DecodeState& st) {
  if constexpr (Custom<T>) {
    Status s = jsonDecode(v, x);
    if (!s) st.note(s.error());
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.isNull()) return;
    if (!v.isBool()) return st.note(typeError(v, path, "bool"));
    x = v.asBool();
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> u = static_cast<std::underlying_type_t<T>>(x);
    decodeInteger(v, u, path, st);
    x = static_cast<T>(u);
  } else if constexpr (Integer<T>) {
    decodeInteger(v, x, path, st);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (v.isNull()) return;
    if (!v.isNumber()) return st.note(typeError(v, path, typeName<T>()));
    if constexpr (std::is_same_v<T, float>) {
      auto f = v.toFloat();
      if (!f) return st.note(typeErrorNumber(v, path, "float32"));
      x = *f;
    } else {
      auto d = v.toDouble();
      if (!d) return st.note(typeErrorNumber(v, path, "float64"));
      x = *d;
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.isNull()) return;
    if (!v.isString()) return st.note(typeError(v, path, "string"));
    x = v.asString();
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    x.text = rawTextOf(v);
  } else if constexpr (std::is_same_v<T, Value>) {
    x = v;
  } else if constexpr (IsOptional<T>::value) {
    if (v.isNull()) {
      x.reset();
      return;
    }
    if (!x) x.emplace();
    decodeValue(v, *x, path, st);
  } else if constexpr (IsVector<T>::value) {
    if (v.isNull()) {
      x.clear();
      return;
    }
    if (!v.isArray()) return st.note(typeError(v, path, typeName<T>()));
    T out;
    out.reserve(v.items().size());
    for (std::size_t i = 0; i < v.items().size(); ++i) {
      typename T::value_type elem{};
      decodeValue(v.items()[i], elem, path + "[" + std::to_string(i) + "]", st);
      out.push_back(std::move(elem));
    }
    x = std::move(out);
  } else if constexpr (IsStdArray<T>::value) {
    if (v.isNull()) return;
    if (!v.isArray()) return st.note(typeError(v, path, typeName<T>()));
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (i < v.items().size()) {
        decodeValue(v.items()[i], x[i], path + "[" + std::to_string(i) + "]", st);
      } else {
        x[i] = typename T::value_type{};
      }
    }
  } else if constexpr (IsStringMap<T>::value) {
    if (v.isNull()) {
      x.clear();
      return;
    }
    if (!v.isObject()) return st.note(typeError(v, path, typeName<T>()));
    for (const auto& [k, e] : v.members()) {
      typename T::mapped_type elem{};
      decodeValue(e, elem, joinPath(path, k), st);
      x[k] = std::move(elem);
    }
  } else if constexpr (Record<T>) {
    if (v.isNull()) return;
    if (!v.isObject()) return st.note(typeError(v, path, "object"));
    RecordReader r(path, st);
    jsonFields(r, x);
    r.apply(v);
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form: add jsonFields, or jsonEncode and jsonDecode");
  }
}

Result<Value> parseFor(std::string_view text, const DecodeOptions& opt, bool keepRaw);

}  // namespace detail

// The value of x as a JSON value tree.
template <class T>
Value toValue(const T& x) {
  return detail::encodeValue(x, always);
}

namespace detail {

// Writing straight to text: the same bytes and errors as write(toValue(x)), without the value tree (which
// costs far more than the text for records holding long lists of numbers).
struct StreamOut {
  std::string& out;
  const WriteOptions& opt;
  std::string err;
};

template <class T>
bool streamValue(StreamOut& s, const T& x, unsigned opt, int depth);

bool streamDepthExceeded(StreamOut& s, int depth);

// The streaming side of jsonFields: writes the members in the order they are listed.
class RecordStreamer {
 public:
  static constexpr bool reading = false;
  RecordStreamer(StreamOut& s, int depth) : s_(s), depth_(depth) {}

  template <class T>
  void operator()(std::string_view key, const T& x, unsigned opt = always) {
    if (!ok_) return;
    if ((opt & omitEmpty) && isEmpty(x)) return;
    if ((opt & omitZero) && isZero(x)) return;
    if (!first_) s_.out += ',';
    first_ = false;
    if (s_.opt.indent >= 0) stream::newline(s_.out, s_.opt.indent, depth_ + 1);
    stream::appendString(s_.out, key, s_.opt.escapeHTML);
    s_.out += ':';
    if (s_.opt.indent >= 0) s_.out += ' ';
    if constexpr (std::is_same_v<T, std::string>) {
      if (opt & rawText) {
        ok_ = stream::appendValue(s_.out, Value::raw(RawJSON{x}), s_.opt, depth_ + 1, s_.err);
        return;
      }
    }
    ok_ = streamValue(s_, x, opt, depth_ + 1);
  }

  bool ok() const { return ok_; }
  bool wroteAny() const { return !first_; }

 private:
  StreamOut& s_;
  int depth_;
  bool first_ = true;
  bool ok_ = true;
};

template <class T>
bool streamValue(StreamOut& s, const T& x, unsigned opt, int depth) {
  if constexpr (Custom<T>) {
    return stream::appendValue(s.out, jsonEncode(x), s.opt, depth, s.err);
  } else if constexpr (std::is_same_v<T, bool>) {
    s.out += x ? "true" : "false";
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    return streamValue(s, static_cast<std::underlying_type_t<T>>(x), opt, depth);
  } else if constexpr (Integer<T>) {
    if constexpr (std::is_signed_v<T>) {
      s.out += std::to_string(static_cast<std::int64_t>(x));
    } else {
      s.out += std::to_string(static_cast<std::uint64_t>(x));
    }
    return true;
  } else if constexpr (std::is_same_v<T, float>) {
    return stream::appendNumber(s.out, x, true, s.err);
  } else if constexpr (std::is_same_v<T, double>) {
    return stream::appendNumber(s.out, x, false, s.err);
  } else if constexpr (std::is_same_v<T, std::string>) {
    stream::appendString(s.out, x, s.opt.escapeHTML);
    return true;
  } else if constexpr (std::is_same_v<T, RawJSON>) {
    return stream::appendValue(s.out, Value::raw(x), s.opt, depth, s.err);
  } else if constexpr (std::is_same_v<T, Value>) {
    return stream::appendValue(s.out, x, s.opt, depth, s.err);
  } else if constexpr (IsOptional<T>::value) {
    if (!x) {
      s.out += "null";
      return true;
    }
    return streamValue(s, *x, opt, depth);
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
    if constexpr (IsVector<T>::value) {
      if ((opt & nullIfEmpty) && x.empty()) {
        s.out += "null";
        return true;
      }
    }
    if (streamDepthExceeded(s, depth)) return false;
    s.out += '[';
    if (x.empty()) {
      s.out += ']';
      return true;
    }
    bool first = true;
    for (const auto& e : x) {
      if (!first) s.out += ',';
      first = false;
      if (s.opt.indent >= 0) stream::newline(s.out, s.opt.indent, depth + 1);
      if (!streamValue(s, e, always, depth + 1)) return false;
    }
    if (s.opt.indent >= 0) stream::newline(s.out, s.opt.indent, depth);
    s.out += ']';
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    if ((opt & nullIfEmpty) && x.empty()) {
      s.out += "null";
      return true;
    }
    if (streamDepthExceeded(s, depth)) return false;
    s.out += '{';
    if (x.empty()) {
      s.out += '}';
      return true;
    }
    bool first = true;
    for (const auto& [k, e] : x) {
      if (!first) s.out += ',';
      first = false;
      if (s.opt.indent >= 0) stream::newline(s.out, s.opt.indent, depth + 1);
      stream::appendString(s.out, k, s.opt.escapeHTML);
      s.out += ':';
      if (s.opt.indent >= 0) s.out += ' ';
      if (!streamValue(s, e, always, depth + 1)) return false;
    }
    if (s.opt.indent >= 0) stream::newline(s.out, s.opt.indent, depth);
    s.out += '}';
    return true;
  } else if constexpr (Record<T>) {
    if (streamDepthExceeded(s, depth)) return false;
    s.out += '{';
    RecordStreamer w(s, depth);
    jsonFields(w, const_cast<T&>(x));  // the streamer only reads
    if (!w.ok()) return false;
    if (w.wroteAny() && s.opt.indent >= 0) stream::newline(s.out, s.opt.indent, depth);
    s.out += '}';
    return true;
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form: add jsonFields, or jsonEncode and jsonDecode");
  }
}

}  // namespace detail

// x as JSON text (compact unless opt.indent >= 0); fails on a non-finite number or a broken raw member.
// Byte for byte what write(toValue(x), opt) gives.
template <class T>
Result<std::string> marshal(const T& x, const WriteOptions& opt = {}) {
  std::string out;
  detail::StreamOut s{out, opt, {}};
  if (!detail::streamValue(s, x, always, 0)) return fail(s.err);
  return out;
}

// Reads v into x (see the reading rules above). Returns the first error; x holds what could be read.
template <class T>
Status fromValue(const Value& v, T& x, const DecodeOptions& opt = {}) {
  detail::DecodeState st;
  st.strict = opt.strict;
  detail::decodeValue(v, x, std::string(), st);
  if (st.first) return fail(*st.first);
  return {};
}

// Parses text and reads it into x. A syntax error leaves x untouched.
template <class T>
Status unmarshal(std::string_view text, T& x, const DecodeOptions& opt = {}) {
  static const bool keepRaw = detail::holdsRaw<T>(0);
  auto v = detail::parseFor(text, opt, keepRaw);
  if (!v) return fail(v.error());
  return fromValue(*v, x, opt);
}

}  // namespace lw::json
