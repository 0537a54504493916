#include "camera/camera_identity.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>

namespace lw {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

// An RFC 3339 time ("2026-03-01T20:15:00+01:00", fractions allowed) as nanoseconds since the epoch.
std::optional<__int128> parseRFC3339(std::string_view s) {
  auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' ||
      s[16] != ':') {
    return std::nullopt;
  }
  auto Y = digits(0, 4), M = digits(5, 2), D = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
       se = digits(17, 2);
  if (!Y || !M || !D || !h || !mi || !se || *M < 1 || *M > 12 || *D < 1 || *D > 31 || *h > 23 || *mi > 59 ||
      *se > 60) {
    return std::nullopt;
  }
  std::size_t i = 19;
  std::int64_t frac = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    int n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (n < 9) frac = frac * 10 + (s[i] - '0'), ++n;
      ++i;
    }
    if (n == 0) return std::nullopt;
    for (; n < 9; ++n) frac *= 10;
  }
  int offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    auto oh = digits(i + 1, 2), om = digits(i + 4, 2);
    if (!oh || !om || i + 3 >= s.size() || s[i + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    offset = (*oh * 60 + *om) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::int64_t secs = daysFromCivil(*Y, unsigned(*M), unsigned(*D)) * 86400 + *h * 3600 + *mi * 60 + *se -
                      std::int64_t(offset) * 60;
  return __int128(secs) * 1'000'000'000 + frac;
}

}  // namespace

std::string camName(const std::string& entry) {
  auto at = entry.find(": ");
  return at == std::string::npos ? entry : entry.substr(at + 2);
}

std::string parseCameraID(std::string_view path) {
  std::string p = lower(trimmed(path));
  const std::string_view prefix = "\\\\?\\";
  if (!std::string_view(p).starts_with(prefix)) return "";
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(p).substr(prefix.size());
  for (;;) {
    auto at = rest.find('#');
    parts.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  if (parts.size() <= 2 || parts[0].empty() || parts[0].starts_with("{")) return "";
  std::string joined;
  int n = 0;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    if (parts[i].starts_with("{")) break;
    if (n++) joined += '#';
    joined += parts[i];
  }
  if (n < 2) return "";
  return std::string(parts[0]) + ":" + joined;
}

int cameraBind(const std::string& name, const std::string& id, const std::string& label, const std::string& path) {
  if (!id.empty() && !path.empty()) return parseCameraID(path) == id ? 2 : 0;
  if (!name.empty() && camName(name) == camName(label)) return 1;
  return 0;
}

CameraRecall resolveCameraRecall(const std::string& name, const std::string& id, const std::vector<camInfo>& cams) {
  CameraRecall r;
  if (name.empty() && id.empty()) return r;
  int idHit = -1;
  std::vector<int> nameHits;
  for (std::size_t i = 0; i < cams.size(); ++i) {
    int b = cameraBind(name, id, cams[i].Label, cams[i].SymLink);
    if (b == 2) {
      if (idHit >= 0) {
        r.ambiguous = true;
        return r;
      }
      idHit = int(i);
    } else if (b == 1) {
      nameHits.push_back(int(i));
    }
  }
  if (idHit >= 0) {
    r.index = idHit;
    r.kind = 2;
    r.identity = parseCameraID(cams[std::size_t(idHit)].SymLink);
    return r;
  }
  if (nameHits.size() == 1) {
    r.index = nameHits[0];
    r.kind = 1;
    r.identity = parseCameraID(cams[std::size_t(r.index)].SymLink);
    r.unverified = !id.empty() || r.identity.empty();
    r.stampIdentity = id.empty() && !r.identity.empty();
    return r;
  }
  if (nameHits.size() > 1) {
    r.kind = 1;
    r.ambiguous = true;
  }
  return r;
}

int portMoveCandidate(const std::string& name, const std::string& id, const std::vector<camInfo>& cams,
                      const std::vector<std::string>& rejected) {
  if (name.empty() || id.empty()) return -1;
  int found = -1;
  for (std::size_t i = 0; i < cams.size(); ++i) {
    std::string cid = parseCameraID(cams[i].SymLink);
    if (cid.empty() || cid == id || contains(rejected, cid)) continue;
    if (camName(cams[i].Label) != camName(name)) continue;
    if (found >= 0) return -2;
    found = int(i);
  }
  return found;
}

bool profileSeenNewer(const camProfile& a, const camProfile& b) {
  auto ta = parseRFC3339(a.Seen), tb = parseRFC3339(b.Seen);
  return ta && tb && *ta > *tb;
}

ProfileMove moveProfileOnRebind(std::map<std::string, camProfile>& table, const std::string& oldID,
                                const std::string& newID) {
  auto it = table.find(oldID);
  if (it == table.end()) return {};
  camProfile old = std::move(it->second);
  table.erase(it);
  auto cur = table.find(newID);
  if (cur != table.end() && !profileSeenNewer(old, cur->second)) return {true, false};
  table[newID] = std::move(old);
  return {true, true};
}

bool camIDAccepted(const std::string& saved, const std::string& live,
                   const std::map<std::string, std::string>& aliases) {
  if (saved.empty() || live.empty()) return false;
  if (saved == live) return true;
  std::set<std::string> seen{saved};
  std::string cur = saved;
  for (int step = 0; step < 8; ++step) {
    auto it = aliases.find(cur);
    if (it == aliases.end()) return false;
    if (it->second == live) return true;
    if (!seen.insert(it->second).second) return false;
    cur = it->second;
  }
  return false;
}

LiveProfile camProfileForLive(const std::string& live, const std::string& remembered,
                              const std::vector<std::string>& rejected,
                              const std::map<std::string, camProfile>& table) {
  LiveProfile r;
  if (live.empty() || live != remembered || contains(rejected, live)) return r;
  auto it = table.find(live);
  if (it == table.end()) return r;
  r.profile = it->second;
  r.found = true;
  return r;
}

std::string lensConsistency(bool adopted, double savedK1, double savedK2, double newK1, double newK2) {
  const bool savedFlat = savedK1 == 0 && savedK2 == 0;
  const bool newFlat = !adopted || (newK1 == 0 && newK2 == 0);
  if (savedFlat && !newFlat) return "flat-to-adopted";
  if (!savedFlat && newFlat) return "adopted-to-flat";
  return "";
}

bool camModeUsable(int width, int fps, std::string_view sub) {
  (void)width;
  return fps >= 15 || (fps >= 10 && sub == "MJPG");
}

int camModeAnchor(const std::vector<int>& widths) {
  int best = 0;
  for (int w : widths)
    if (w > 0 && w <= 1920) best = std::max(best, w);
  return best > 0 ? best : 1280;
}

int camModeAnchorUsable(const std::vector<camModeOffer>& offers) {
  int best = 0;
  bool any = false;
  std::vector<int> all;
  for (const auto& o : offers) {
    all.push_back(o.w);
    if (!camModeUsable(o.w, o.fps, o.sub)) continue;
    any = true;
    if (o.w <= 1920) best = std::max(best, o.w);
  }
  // Usable offers that are all wider than 1920 leave no usable anchor; fall back as with none.
  if (!any || best == 0) return camModeAnchor(all);
  return best;
}

ProfileAnchor camProfileAnchor(const std::vector<camModeOffer>& offers, int savedWidth) {
  if (savedWidth > 0) {
    for (const auto& o : offers)
      if (o.w == savedWidth && camModeUsable(o.w, o.fps, o.sub)) return {savedWidth, true};
  }
  return {camModeAnchorUsable(offers), false};
}

long long camModeScore(int width, int anchor, int fps, int rank) {
  long long s = std::llabs(static_cast<long long>(width) - anchor);
  if (width < 640) s += 3000;
  if (width > 1920) s += 2000;
  if (fps < 15) s += 600;
  s -= fps;
  return s * 10 + rank;
}

}  // namespace lw
