#include "wled/wled_policy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "base/checked_cast.h"
#include "base/format.h"
#include "base/json_record.h"

namespace lw {
namespace {

using json::Value;

const Value* member(const Value& obj, std::string_view key) { return wledMember(obj, key); }

bool isTrue(const Value* v) { return v && v->isBool() && v->asBool(); }

bool nightlightOn(const Value& state) { return wledNightlightOn(state); }

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(sep, from);
    out.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}


int saturatedInt(double x) { return wledIntPart(x); }

Value toValue(const WLEDObject& m) {
  Value o = Value::object();
  for (const auto& [k, v] : m) o.add(k, v);
  return o;
}

// The settle wait after our own change: its transition plus 300 ms.
std::chrono::milliseconds settle(const WLEDRestorePoint& rp) { return std::chrono::milliseconds(rp.TransMS + 300); }

// ---- RFC 3339 times with the local offset ----

std::string rfc3339(Clock::WallTime t) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(t);
  const auto nanos = duration_cast<nanoseconds>(t - secs).count();
  const LocalTime lt = civilTime(t, false);
  const sys_days localDay = year_month_day(year(lt.year), month(static_cast<unsigned>(lt.month)),
                                           day(static_cast<unsigned>(lt.day)));
  const auto localSecs = localDay + hours(lt.hour) + minutes(lt.minute) + seconds(lt.second);
  const long long offMin = duration_cast<minutes>(localSecs - secs).count();
  std::string out = format("%04d-%02d-%02dT%02d:%02d:%02d", lt.year, lt.month, lt.day, lt.hour, lt.minute, lt.second);
  if (nanos > 0) {
    std::string frac = format("%09d", nanos);
    while (frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  if (offMin == 0) return out + "Z";
  const long long a = offMin < 0 ? -offMin : offMin;
  return out + format("%c%02d:%02d", offMin < 0 ? '-' : '+', a / 60, a % 60);
}

std::optional<Clock::WallTime> parseRfc3339(std::string_view s) {
  using namespace std::chrono;
  int Y, M, D, h, m, sec, n = 0;
  const std::string str(s);
  if (std::sscanf(str.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &Y, &M, &D, &h, &m, &sec, &n) != 6 || n != 19) {
    return std::nullopt;
  }
  std::size_t i = 19;
  long long nanos = 0;
  if (i < s.size() && s[i] == '.') {
    int digits = 0;
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
      if (digits < 9) nanos = nanos * 10 + (s[i] - '0');
    }
    if (digits == 0) return std::nullopt;
    for (int k = digits; k < 9; ++k) nanos *= 10;
  }
  long long offMin = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z') && i + 1 == s.size()) {
  } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
    int oh = 0, om = 0;
    if (std::sscanf(str.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
    offMin = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const year_month_day ymd{year(Y), month(static_cast<unsigned>(M)), day(static_cast<unsigned>(D))};
  if (!ymd.ok() || h > 23 || m > 59 || sec > 60) return std::nullopt;
  if (Y < 1700 || Y > 2200) return std::nullopt;  // outside what the wall clock holds
  const auto t = sys_days(ymd) + hours(h) + minutes(m) + seconds(sec) - minutes(offMin) + nanoseconds(nanos);
  return time_point_cast<Clock::WallTime::duration>(t);
}

}  // namespace

// ---- values ----

const Value* wledMember(const Value& obj, std::string_view key) {
  return obj.isObject() ? obj.findExact(key) : nullptr;
}

bool wledNightlightOn(const Value& state) {
  const Value* nl = wledMember(state, "nl");
  return nl && nl->isObject() && isTrue(wledMember(*nl, "on"));
}

int wledIntPart(double x) { return static_cast<int>(std::clamp<std::int64_t>(truncToI64(x), INT32_MIN, INT32_MAX)); }

std::string wledValueText(const Value* v) {
  if (!v || v->isNull()) return "<nil>";
  switch (v->type()) {
    case Value::Type::Bool:
      return v->asBool() ? "true" : "false";
    case Value::Type::String:
      return v->asString();
    case Value::Type::Number: {
      auto d = v->toDouble();
      if (!d || !std::isfinite(*d)) return v->asString();
      if (std::trunc(*d) == *d && std::fabs(*d) <= 9007199254740992.0) return std::to_string(truncToI64(*d));
      return formatFloatShortest(*d, false);
    }
    case Value::Type::Array: {
      std::vector<std::string> parts;
      for (const Value& e : v->items()) parts.push_back(wledValueText(&e));
      return "[" + wledJoin(parts, " ") + "]";
    }
    case Value::Type::Object: {
      std::map<std::string, const Value*> sorted;
      for (const auto& [k, e] : v->members()) sorted[k] = &e;
      std::vector<std::string> parts;
      for (const auto& [k, e] : sorted) parts.push_back(k + ":" + wledValueText(e));
      return "map[" + wledJoin(parts, " ") + "]";
    }
    default: {
      auto parsed = json::parse(v->asString());
      return parsed ? wledValueText(&*parsed) : v->asString();
    }
  }
}

std::optional<double> wledNum(const Value* v) {
  if (!v || !v->isNumber()) return std::nullopt;
  auto d = v->toDouble();
  if (!d) return std::nullopt;
  return *d;
}

std::int64_t wledInt(const Value* v) {
  const auto d = wledNum(v);
  return d ? truncToI64(*d) : -1;
}

WLEDObject wledPick(const Value& obj, const std::vector<std::string>& keys) {
  WLEDObject out;
  for (const auto& k : keys) {
    if (const Value* v = member(obj, k)) out[k] = *v;
  }
  return out;
}

const std::vector<std::string>& wledTopKeys() {
  static const std::vector<std::string> k{"on", "bri"};
  return k;
}

const std::vector<std::string>& wledSegKeys() {
  static const std::vector<std::string> k{"id", "start", "stop", "fx", "sx", "ix", "pal", "col", "on", "bri"};
  return k;
}

Value wledLiveOff() {
  Value v = Value::object();
  v.add("live", Value::boolean(false));
  return v;
}

bool wledIsLiveOff(const Value& body) {
  return body.isObject() && body.members().size() == 1 && body.members()[0].first == "live" &&
         body.members()[0].second.isBool() && !body.members()[0].second.asBool();
}

// ---- preflight and signatures ----

std::vector<std::string> WLEDPreflight(const Value& state, const WLEDInfo* info) {
  std::vector<std::string> out;
  if (auto pl = wledNum(member(state, "pl")); pl && *pl >= 0) {
    out.push_back("a playlist is running on the controller; the dashboard cannot restart it");
  }
  if (nightlightOn(state)) out.push_back("the nightlight timer is active");
  if (auto ps = wledNum(member(state, "ps")); ps && *ps > 0) {
    out.push_back(
        "a saved preset is active; changing the lights would clear its active marker and the dashboard cannot "
        "re-select it safely");
  }
  if (isTrue(member(state, "live")) || (info && info->Live)) {
    out.push_back("the controller is receiving realtime data from another source");
  }
  if (auto lor = wledNum(member(state, "lor")); lor && *lor != 0) out.push_back("a live data override is set");
  const Value* seg = member(state, "seg");
  if (!seg || !seg->isArray() || seg->items().empty()) out.push_back("the controller reported no segments");
  static const char* required[] = {"id", "start", "stop", "fx", "sx", "ix", "pal", "on", "bri"};
  if (seg && seg->isArray()) {
    for (std::size_t i = 0; i < seg->items().size(); ++i) {
      const Value& s = seg->items()[i];
      if (!s.isObject()) {
        out.push_back(format("segment %d could not be read", i));
        continue;
      }
      for (const char* k : required) {
        if (!member(s, k)) out.push_back(format("segment %d did not report %q", i, k));
      }
    }
  }
  if (!wledNum(member(state, "transition"))) {
    out.push_back(
        "the controller did not report its transition time, so a finished change cannot be told apart from a "
        "manual one");
  }
  if (seg && seg->isArray()) {
    for (std::size_t i = 0; i < seg->items().size(); ++i) {
      if (isTrue(member(seg->items()[i], "frz"))) {
        out.push_back(format("segment %d is frozen and the dashboard will not unfreeze it", i));
      }
    }
  }
  for (const char* k : {"on", "bri"}) {
    if (!member(state, k)) out.push_back(format("the controller did not report %q", k));
  }
  return out;
}

std::string wledColSig(const Value* col) {
  if (!col || !col->isArray()) return "";
  std::vector<std::string> slots;
  for (const Value& slot : col->items()) {
    if (!slot.isArray() || slot.items().empty()) continue;
    std::vector<std::string> ch;
    for (const Value& c : slot.items()) ch.push_back(std::to_string(wledInt(&c)));
    slots.push_back(wledJoin(ch, ","));
  }
  return wledJoin(slots, "|");
}

bool wledColCovers(std::string_view current, std::string_view expected) {
  const auto cur = split(current, '|'), exp = split(expected, '|');
  if (cur.size() < exp.size()) return false;
  for (std::size_t i = 0; i < exp.size(); ++i) {
    const auto c = split(cur[i], ','), e = split(exp[i], ',');
    if (c.size() < e.size()) return false;
    for (std::size_t k = 0; k < e.size(); ++k) {
      if (c[k] != e[k]) return false;
    }
  }
  return true;
}

WLEDSignature WLEDSig(const Value& state) {
  WLEDSignature sig;
  for (const char* k : {"on", "bri"}) {
    if (const Value* v = member(state, k)) sig[k] = *v;
  }
  const auto ps = wledNum(member(state, "ps"));
  const auto pl = wledNum(member(state, "pl"));
  const auto lor = wledNum(member(state, "lor"));
  sig["own.preset"] = Value::boolean(ps && *ps > 0);
  sig["own.playlist"] = Value::boolean(pl && *pl >= 0);
  sig["own.nightlight"] = Value::boolean(nightlightOn(state));
  sig["own.override"] = Value::boolean(lor && *lor != 0);
  const Value* seg = member(state, "seg");
  if (!seg || !seg->isArray()) return sig;
  for (const Value& s : seg->items()) {
    if (!s.isObject()) continue;
    const std::string id = std::to_string(wledInt(member(s, "id")));
    sig["frz" + id] = Value::boolean(isTrue(member(s, "frz")));
    std::vector<std::string> parts;
    for (const char* k : {"start", "stop", "fx", "sx", "ix", "pal", "on", "bri"}) {
      parts.push_back(wledValueText(member(s, k)));
    }
    sig["seg" + id] = Value::string(wledJoin(parts, " "));
    if (const Value* col = member(s, "col")) sig["col" + id] = Value::string(wledColSig(col));
  }
  return sig;
}

std::vector<std::string> wledSigDiff(const WLEDSignature& expected, const WLEDSignature& current) {
  std::set<std::string> diff;
  for (const auto& [k, ev] : expected) {
    auto it = current.find(k);
    const std::string cur = wledValueText(it == current.end() ? nullptr : &it->second);
    if (k.starts_with("col")) {
      if (!wledColCovers(cur, wledValueText(&ev))) diff.insert(k);
    } else if (cur != wledValueText(&ev)) {
      diff.insert(k);
    }
  }
  for (const auto& [k, cv] : current) {
    if (!expected.contains(k)) diff.insert(k);
  }
  return {diff.begin(), diff.end()};
}

// ---- the record's JSON form ----

Value jsonEncode(const WLEDTime& t) { return Value::string(t.t ? rfc3339(*t.t) : "0001-01-01T00:00:00Z"); }

Status jsonDecode(const Value& v, WLEDTime& t) {
  if (v.isNull()) return {};
  if (!v.isString()) return fail(format("json: cannot unmarshal %s into a time", json::detail::kindOf(v)));
  const std::string& s = v.asString();
  if (s.starts_with("0001-01-01T00:00:00")) {
    t.t.reset();
    return {};
  }
  auto parsed = parseRfc3339(s);
  if (!parsed) return fail(format("parsing time %q: not an RFC 3339 time", s));
  t.t = *parsed;
  return {};
}

Result<std::string> wledEncodeRestorePoint(const WLEDRestorePoint& rp) { return json::marshal(rp); }

Result<WLEDRestorePoint> wledDecodeRestorePoint(std::string_view text) {
  WLEDRestorePoint rp;
  if (auto st = json::unmarshal(text, rp); !st) return fail(st.error());
  return rp;
}

// ---- controller operations ----

Result<WLEDCaptured> WLEDCapture(const CancelToken& ctx, WLEDClient& c, Clock& clock) {
  auto info = c.Info(ctx);
  if (!info) return fail(info.error());
  auto state = c.RawState(ctx);
  if (!state) return fail(state.error());
  WLEDCaptured out;
  out.refusals = WLEDPreflight(*state, &*info);
  if (!out.refusals.empty()) return out;
  WLEDRestorePoint rp;
  rp.MAC = info->MAC;
  rp.Taken.t = clock.wallNow();
  rp.Top = wledPick(*state, wledTopKeys());
  const auto ps = wledNum(member(*state, "ps"));
  rp.Ps = ps ? saturatedInt(*ps) : -1;
  for (const Value& s : member(*state, "seg")->items()) rp.Segs.push_back(wledPick(s, wledSegKeys()));
  rp.Expected = WLEDSig(*state);
  rp.Orig = WLEDSig(*state);
  rp.TransMS = saturatedInt(std::trunc(*wledNum(member(*state, "transition"))) * 100);
  out.rp = std::move(rp);
  return out;
}

WLEDClient::Guard WLEDGuard(const WLEDRestorePoint& rp) {
  return [segs = rp.Segs](const Value& body) -> Status {
    if (!wledIsLiveOff(body)) {
      for (const auto& [k, v] : body.members()) {
        if (k != "seg" && std::find(wledTopKeys().begin(), wledTopKeys().end(), k) == wledTopKeys().end()) {
          return fail(format("wled policy: key %q is not on the write allowlist", k));
        }
      }
    }
    const Value* seg = member(body, "seg");
    if (!seg) return {};
    if (!seg->isArray()) return fail("wled policy: unreadable seg value");
    for (const Value& s : seg->items()) {
      if (!s.isObject()) continue;
      for (const auto& [k, v] : s.members()) {
        if (std::find(wledSegKeys().begin(), wledSegKeys().end(), k) == wledSegKeys().end()) {
          return fail(format("wled policy: segment key %q is not on the write allowlist", k));
        }
      }
      const std::string id = wledValueText(member(s, "id"));
      bool captured = false;
      for (const WLEDObject& cs : segs) {
        auto cid = cs.find("id");
        if (wledValueText(cid == cs.end() ? nullptr : &cid->second) != id) continue;
        captured = true;
        for (const char* k : {"start", "stop"}) {
          const Value* nv = member(s, k);
          auto ov = cs.find(k);
          const std::string was = wledValueText(ov == cs.end() ? nullptr : &ov->second);
          if (nv && wledValueText(nv) != was) {
            return fail(format("wled policy: segment %v %s would change (%v to %v)", id, k, was, wledValueText(nv)));
          }
        }
      }
      if (!captured) return fail(format("wled policy: segment %v was not captured", id));
    }
    return {};
  };
}

Status WLEDRealtimeClear(const CancelToken& ctx, WLEDClient& c, Clock& clock) {
  const auto deadline = clock.now() + std::chrono::seconds(4);
  WLEDInfo last;
  for (;;) {
    auto info = c.Info(ctx);
    if (!info) return fail(errorf("could not read the controller: %w", info.error()));
    if (!info->Live) return {};
    last = *info;
    if (clock.now() >= deadline) break;
    if (ctx.sleepFor(std::chrono::milliseconds(250), clock)) return fail(errCanceled);
  }
  std::string detail = last.LM;
  if (!last.LIP.empty()) detail += " from " + last.LIP;
  return fail(errorf("%w (%s)", errWLEDOtherSender, wledTrim(detail)));
}

Status WLEDCheckUntouched(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp, Clock& clock) {
  if (rp.Applied.set()) {
    const auto until = *rp.Applied.t + settle(rp);
    const auto left = until - clock.wallNow();
    if (left > Clock::WallTime::duration::zero() &&
        ctx.sleepFor(std::chrono::duration_cast<Clock::Duration>(left), clock)) {
      return fail(errCanceled);
    }
  }
  if (auto st = WLEDRealtimeClear(ctx, c, clock); !st) return st;
  auto state = c.RawState(ctx);
  if (!state) return fail(errorf("could not read the controller: %w", state.error()));
  if (isTrue(member(*state, "live"))) return fail(errWLEDOtherSender);
  const auto diff = wledSigDiff(rp.Expected, WLEDSig(*state));
  if (!diff.empty()) return fail(errorf("%w (changed: %s)", errWLEDChangedElsewhere, wledJoin(diff, ", ")));
  return {};
}

Status WLEDVerifyRestored(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp, Clock& clock) {
  if (rp.Orig.empty()) return fail("restore cannot be verified: no captured signature");
  if (ctx.sleepFor(settle(rp), clock)) return fail(errCanceled);
  auto state = c.RawState(ctx);
  if (!state) return fail(errorf("restore not verified, could not read the controller: %w", state.error()));
  if (isTrue(member(*state, "live"))) return fail("restore not verified: the controller still reports realtime mode");
  const auto diff = wledSigDiff(rp.Orig, WLEDSig(*state));
  if (!diff.empty()) {
    return fail(format("restore not verified, controller differs from the captured state (%s)", wledJoin(diff, ", ")));
  }
  return {};
}

Status WLEDRestore(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp, Clock& clock) {
  auto info = c.Info(ctx);
  if (!info) return fail(info.error());
  if (!rp.MAC.empty() && rp.MAC != info->MAC) {
    return fail(format("the controller at this address is a different device (%s), nothing restored", info->MAC));
  }
  if (auto st = WLEDCheckUntouched(ctx, c, rp, clock); !st) return st;
  WLEDObject body = rp.Top;
  Value segs = Value::array();
  for (const WLEDObject& s : rp.Segs) segs.push(toValue(s));
  body["seg"] = std::move(segs);
  const Value bodyValue = toValue(body);
  if (auto st = WLEDGuard(rp)(bodyValue); !st) return st;
  if (auto st = c.postRaw(ctx, bodyValue); !st) return st;
  if (auto st = c.postRaw(ctx, wledLiveOff()); !st) return st;
  return WLEDVerifyRestored(ctx, c, rp, clock);
}

}  // namespace lw
