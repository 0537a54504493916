#include "project/project_json.h"

#include <cctype>

#include "base/format.h"
#include "project/project_fields.h"

namespace lw {
namespace {

template <class T>
Result<std::string> encodeValue(const T& x, int indent) {
  json::WriteOptions wo;
  wo.indent = indent;
  return json::marshal(x, wo);
}

template <class T>
Result<T> decodeValue(std::string_view bytes, bool topObject) {
  json::ParseOptions po;
  po.keepRaw = true;
  auto v = json::parse(bytes, po);
  if (!v) return fail(v.error());
  if (topObject && !v->isObject()) return fail(Error("json: the top level is not an object"));
  T out{};
  if (auto s = json::fromValue(*v, out); !s) return fail(s.error());
  return out;
}

constexpr std::string_view kZeroTime = "0001-01-01T00:00:00Z";

}  // namespace

json::Value jsonEncode(const Time& t) { return json::Value::string(t.text.empty() ? std::string(kZeroTime) : t.text); }

Status jsonDecode(const json::Value& v, Time& t) {
  if (v.isNull()) return {};
  if (!v.isString()) return fail(Error("json: cannot unmarshal " + std::string(v.isNumber() ? "number" : "value") +
                                       " into a time"));
  auto c = canonicalTime(v.asString());
  if (!c) return fail(c.error());
  t.text = *c == kZeroTime ? std::string() : *c;
  return {};
}

Result<std::string> encodeProject(const Project& p, int indent) { return encodeValue(p, indent); }
Result<Project> decodeProject(std::string_view bytes) { return decodeValue<Project>(bytes, true); }
Result<std::string> encodeScenes(const List<Scene>& s, int indent) { return encodeValue(s, indent); }
Result<List<Scene>> decodeScenes(std::string_view bytes) { return decodeValue<List<Scene>>(bytes, false); }
Result<std::string> encodeMap(const MapCfg& m, int indent) { return encodeValue(m, indent); }
Result<MapCfg> decodeMap(std::string_view bytes) { return decodeValue<MapCfg>(bytes, true); }
Result<std::string> encodeSurfaces(const List<Surface>& s, int indent) { return encodeValue(s, indent); }
Result<List<Surface>> decodeSurfaces(std::string_view bytes) { return decodeValue<List<Surface>>(bytes, false); }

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
