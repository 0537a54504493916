#include "project/project_json.h"

#include <cctype>
#include <concepts>
#include <type_traits>

#include "base/format.h"
#include "project/project_fields.h"

namespace lw {
namespace fields {
namespace {

struct Enc;
struct Dec;

template <class T>
concept Record = requires(Enc& e, T& r) { visit(e, r); };

// ---- emptiness (for keys omitted when empty) ----
inline bool isEmpty(bool v) { return !v; }
inline bool isEmpty(std::int64_t v) { return v == 0; }
inline bool isEmpty(double v) { return v == 0; }
inline bool isEmpty(const std::string& v) { return v.empty(); }
inline bool isEmpty(const json::RawJSON& v) { return v.empty(); }
inline bool isEmpty(const Time& v) { return v.text.empty(); }
template <class T, std::size_t N>
bool isEmpty(const std::array<T, N>&) { return false; }  // fixed-length arrays are never empty
template <class T>
bool isEmpty(const std::vector<T>& v) { return v.empty(); }
template <class T>
bool isEmpty(const std::map<std::string, T>& v) { return v.empty(); }
template <class T>
bool isEmpty(const std::optional<T>& v) { return !v.has_value(); }
template <Record T>
bool isEmpty(const T&) { return false; }  // plain value records are always written
template <class T>
bool isEmpty(const std::optional<std::vector<T>>& v) { return !v || v->empty(); }
template <class T>
bool isEmpty(const std::optional<std::map<std::string, T>>& v) { return !v || v->empty(); }

// ---- encoding ----
inline json::Value toJson(bool v) { return json::Value::boolean(v); }
inline json::Value toJson(std::int64_t v) { return json::Value::integer(v); }
inline json::Value toJson(double v) { return json::Value::number(v); }
inline json::Value toJson(const std::string& v) { return json::Value::string(v); }
inline json::Value toJson(const json::RawJSON& v) { return json::Value::raw(v); }
inline json::Value toJson(const Time& v) {
  return json::Value::string(v.text.empty() ? std::string("0001-01-01T00:00:00Z") : v.text);
}
template <Record T>
json::Value toJson(const T& r);
template <class T, std::size_t N>
json::Value toJson(const std::array<T, N>& a) {
  json::Value out = json::Value::array();
  for (const auto& x : a) out.push(toJson(x));
  return out;
}
template <class T>
json::Value toJson(const std::vector<T>& v) {
  json::Value out = json::Value::array();
  for (const auto& x : v) out.push(toJson(x));
  return out;
}
template <class T>
json::Value toJson(const std::map<std::string, T>& m) {
  json::Value out = json::Value::object();
  for (const auto& [k, x] : m) out.add(k, toJson(x));  // std::map orders keys bytewise
  return out;
}
template <class T>
json::Value toJson(const std::optional<T>& v) {
  return v ? toJson(*v) : json::Value::null();
}

struct Enc {
  json::Value obj = json::Value::object();
  template <class T>
  void operator()(const char* key, const T& val, Om om) {
    if (om == E && isEmpty(val)) return;
    obj.add(key, toJson(val));
  }
};

template <Record T>
json::Value toJson(const T& r) {
  Enc e;
  visit(e, const_cast<T&>(r));  // the encoder only reads
  return std::move(e.obj);
}

// ---- decoding ----
const char* typeName(const json::Value& v) {
  switch (v.type()) {
    case json::Value::Type::Null: return "null";
    case json::Value::Type::Bool: return "bool";
    case json::Value::Type::Number: return "number";
    case json::Value::Type::String: return "string";
    case json::Value::Type::Array: return "array";
    case json::Value::Type::Object: return "object";
    case json::Value::Type::Raw: return "raw";
  }
  return "value";
}

Status wrongType(const json::Value& v, const char* want) {
  return fail(format("cannot read %s into a %s", typeName(v), want));
}

// A null leaves a scalar or a record as it is, and clears a list, a map or an optional record.
inline Status fromJson(const json::Value& v, bool& out) {
  if (v.isNull()) return {};
  if (!v.isBool()) return wrongType(v, "bool");
  out = v.asBool();
  return {};
}
inline Status fromJson(const json::Value& v, std::int64_t& out) {
  if (v.isNull()) return {};
  if (!v.isNumber()) return wrongType(v, "whole number");
  for (char c : v.asString()) {
    if (c == '.' || c == 'e' || c == 'E') return fail(format("cannot read number %s into a whole number", v.asString()));
  }
  auto r = v.toInt();
  if (!r) return fail(r.error());
  out = *r;
  return {};
}
inline Status fromJson(const json::Value& v, double& out) {
  if (v.isNull()) return {};
  if (!v.isNumber()) return wrongType(v, "number");
  auto r = v.toDouble();
  if (!r) return fail(r.error());
  out = *r;
  return {};
}
inline Status fromJson(const json::Value& v, std::string& out) {
  if (v.isNull()) return {};
  if (!v.isString()) return wrongType(v, "string");
  out = v.asString();
  return {};
}
inline Status fromJson(const json::Value& v, json::RawJSON& out) {
  out.text = v.sourceText();
  return {};
}
inline Status fromJson(const json::Value& v, Time& out) {
  if (v.isNull()) return {};
  if (!v.isString()) return wrongType(v, "time");
  auto t = canonicalTime(v.asString());
  if (!t) return fail(t.error());
  out.text = *t == "0001-01-01T00:00:00Z" ? std::string() : *t;
  return {};
}
template <Record T>
Status fromJson(const json::Value& v, T& r);
template <class T, std::size_t N>
Status fromJson(const json::Value& v, std::array<T, N>& out) {
  if (v.isNull()) return {};
  if (!v.isArray()) return wrongType(v, "array");
  out = {};
  const auto& items = v.items();
  for (std::size_t i = 0; i < N && i < items.size(); ++i) {
    if (auto s = fromJson(items[i], out[i]); !s) return s;
  }
  return {};
}
template <class T>
Status fromJson(const json::Value& v, std::vector<T>& out) {
  out.clear();
  if (v.isNull()) return {};
  if (!v.isArray()) return wrongType(v, "array");
  out.resize(v.items().size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (auto s = fromJson(v.items()[i], out[i]); !s) return fail(errorf("[%d]: %w", i, s.error()));
  }
  return {};
}
template <class T>
Status fromJson(const json::Value& v, std::map<std::string, T>& out) {
  out.clear();
  if (v.isNull()) return {};
  if (!v.isObject()) return wrongType(v, "object");
  for (const auto& [k, x] : v.members()) {
    T item{};
    if (auto s = fromJson(x, item); !s) return fail(errorf("%s: %w", k, s.error()));
    out[k] = std::move(item);
  }
  return {};
}
template <class T>
Status fromJson(const json::Value& v, std::optional<T>& out) {
  if (v.isNull()) {
    out.reset();
    return {};
  }
  T item{};
  if (auto s = fromJson(v, item); !s) return s;
  out = std::move(item);
  return {};
}

struct Dec {
  const json::Value& obj;
  Status st{};
  template <class T>
  void operator()(const char* key, T& val, Om) {
    if (!st) return;
    const json::Value* v = obj.find(key);
    if (!v) return;
    if (auto s = fromJson(*v, val); !s) st = fail(errorf("%s: %w", key, s.error()));
  }
};

template <Record T>
Status fromJson(const json::Value& v, T& r) {
  if (v.isNull()) return {};
  if (!v.isObject()) return wrongType(v, "object");
  Dec d{v};
  visit(d, r);
  return d.st;
}

template <class T>
Result<std::string> encodeValue(const T& x, int indent) {
  json::WriteOptions wo;
  wo.indent = indent;
  return json::write(toJson(x), wo);
}

template <class T>
Result<T> decodeValue(std::string_view bytes, bool topObject) {
  json::ParseOptions po;
  po.keepRaw = true;
  auto v = json::parse(bytes, po);
  if (!v) return fail(v.error());
  if (topObject && !v->isObject()) return fail(format("expected an object, found %s", typeName(*v)));
  T out{};
  if (auto s = fromJson(*v, out); !s) return fail(s.error());
  return out;
}

}  // namespace
}  // namespace fields

Result<std::string> encodeProject(const Project& p, int indent) { return fields::encodeValue(p, indent); }
Result<Project> decodeProject(std::string_view bytes) { return fields::decodeValue<Project>(bytes, true); }
Result<std::string> encodeScenes(const List<Scene>& s, int indent) { return fields::encodeValue(s, indent); }
Result<List<Scene>> decodeScenes(std::string_view bytes) { return fields::decodeValue<List<Scene>>(bytes, false); }
Result<std::string> encodeMap(const MapCfg& m, int indent) { return fields::encodeValue(m, indent); }
Result<MapCfg> decodeMap(std::string_view bytes) { return fields::decodeValue<MapCfg>(bytes, true); }
Result<std::string> encodeSurfaces(const List<Surface>& s, int indent) { return fields::encodeValue(s, indent); }
Result<List<Surface>> decodeSurfaces(std::string_view bytes) {
  return fields::decodeValue<List<Surface>>(bytes, false);
}

Result<std::string> canonicalTime(std::string_view t) {
  auto bad = [&] { return fail(format("invalid time %q", t)); };
  auto digits = [&](std::size_t at, std::size_t n) {
    if (at + n > t.size()) return false;
    for (std::size_t i = at; i < at + n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
  };
  auto num = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  // YYYY-MM-DDTHH:MM:SS
  if (!digits(0, 4) || t.size() < 19 || t[4] != '-' || !digits(5, 2) || t[7] != '-' || !digits(8, 2) ||
      (t[10] != 'T' && t[10] != 't') || !digits(11, 2) || t[13] != ':' || !digits(14, 2) || t[16] != ':' ||
      !digits(17, 2)) {
    return bad();
  }
  int mon = num(5, 2), day = num(8, 2), hh = num(11, 2), mm = num(14, 2), ss = num(17, 2);
  if (mon < 1 || mon > 12 || day < 1 || day > 31 || hh > 23 || mm > 59 || ss > 59) return bad();
  std::string out(t.substr(0, 10));
  out += 'T';
  out += t.substr(11, 8);
  std::size_t i = 19;
  if (i < t.size() && t[i] == '.') {
    std::size_t j = i + 1;
    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
    if (j == i + 1 || j - i - 1 > 9) return bad();
    std::string frac(t.substr(i + 1, j - i - 1));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out += "." + frac;
    i = j;
  }
  if (i == t.size()) return bad();
  if ((t[i] == 'Z' || t[i] == 'z') && i + 1 == t.size()) {
    out += 'Z';
  } else if ((t[i] == '+' || t[i] == '-') && i + 6 == t.size() && digits(i + 1, 2) && t[i + 3] == ':' &&
             digits(i + 4, 2)) {
    if (num(i + 1, 2) > 23 || num(i + 4, 2) > 59) return bad();
    if (num(i + 1, 2) == 0 && num(i + 4, 2) == 0) {
      out += 'Z';
    } else {
      out += t.substr(i);
    }
  } else {
    return bad();
  }
  return out;
}

}  // namespace lw
