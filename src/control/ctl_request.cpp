#include "control/ctl_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace lw {

namespace {

std::string trimOWS(std::string_view v) {
  auto b = v.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  auto e = v.find_last_not_of(" \t");
  return std::string(v.substr(b, e - b + 1));
}

bool tokenChars(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= 32 || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  return true;
}

}  // namespace

const std::string* CtlHead::get(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k == name) return &v;
  }
  return nullptr;
}

std::string CtlHead::value(std::string_view name) const {
  const std::string* v = get(name);
  return v ? *v : std::string();
}

std::size_t ctlHeadEnd(std::string_view buf, std::size_t from) {
  for (std::size_t i = from; i < buf.size(); ++i) {
    if (buf[i] != '\n') continue;
    if (i + 1 < buf.size() && buf[i + 1] == '\n') return i + 2;
    if (i + 2 < buf.size() && buf[i + 1] == '\r' && buf[i + 2] == '\n') return i + 3;
  }
  return std::string_view::npos;
}

bool ctlParseHead(std::string_view head, CtlHead& out) {
  std::size_t pos = 0;
  auto nextLine = [&](std::string_view& line) {
    auto nl = head.find('\n', pos);
    if (nl == std::string_view::npos) return false;
    line = head.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = nl + 1;
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return false;
  auto s1 = line.find(' ');
  auto s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
  if (s2 == std::string_view::npos || line.find(' ', s2 + 1) != std::string_view::npos) return false;
  out.method = std::string(line.substr(0, s1));
  out.target = std::string(line.substr(s1 + 1, s2 - s1 - 1));
  out.version = std::string(line.substr(s2 + 1));
  if (!tokenChars(out.method) || out.target.empty()) return false;
  while (nextLine(line)) {
    if (line.empty()) return true;
    if (line[0] == ' ' || line[0] == '\t') return false;  // folded header lines are not accepted
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string name(line.substr(0, colon));
    if (!tokenChars(name)) return false;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    out.headers.push_back({std::move(name), trimOWS(line.substr(colon + 1))});
  }
  return false;
}

CtlRequest ctlRequestFromHead(const CtlHead& head, std::string peer) {
  CtlRequest r;
  r.method = head.method;
  r.target = head.target;
  r.path = head.target.substr(0, head.target.find('?'));
  r.peer = std::move(peer);
  r.host = head.value("host");
  r.origin = head.value("origin");
  r.authorization = head.value("authorization");
  return r;
}

std::optional<std::size_t> ctlContentLength(const CtlHead& head) {
  std::size_t length = 0;
  bool lengthSeen = false;
  for (const auto& [k, v] : head.headers) {
    if (k != "content-length") continue;
    std::size_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size() || (lengthSeen && n != length)) {
      return std::nullopt;
    }
    length = n;
    lengthSeen = true;
  }
  return length;
}

}  // namespace lw
