// The light safety policy: what state may be taken over (preflight), the restore point that captures a
// controller's program, the state signature that tells outside changes from our own, the write guard, and
// the checks and restore that end a session.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/json.h"
#include "base/task.h"
#include "wled/wled_client.h"
#include "wled/wled_errors.h"
#include "wled/wled_types.h"

namespace lw {

// A state signature: key to value (booleans, texts, or the state's own "on" and "bri"), in byte order.
using WLEDSignature = std::map<std::string, json::Value>;
using WLEDObject = std::map<std::string, json::Value>;

// A wall-clock time that may be unset (the zero time, written as 0001-01-01T00:00:00Z).
struct WLEDTime {
  std::optional<Clock::WallTime> t;
  bool set() const { return t.has_value(); }
  bool operator==(const WLEDTime&) const = default;
};
json::Value jsonEncode(const WLEDTime& t);
Status jsonDecode(const json::Value& v, WLEDTime& t);

inline constexpr std::string_view kWLEDOverlayKind = "realtime-overlay-v1";

struct WLEDRestorePoint {
  std::string Kind;
  int Playlist = 0;
  std::string LocalIP;
  std::string MAC;
  WLEDTime Taken;
  WLEDObject Top;
  std::vector<WLEDObject> Segs;
  int Ps = -1;
  WLEDSignature Expected;
  int TransMS = 0;
  WLEDSignature Orig;
  WLEDTime Applied;
};

template <class IO>
void jsonFields(IO& io, WLEDRestorePoint& r) {
  io("kind", r.Kind, json::omitEmpty);
  io("playlist", r.Playlist, json::omitEmpty);
  io("local_ip", r.LocalIP, json::omitEmpty);
  io("mac", r.MAC);
  io("taken", r.Taken);
  io("top", r.Top, json::nullIfEmpty);
  io("segs", r.Segs, json::nullIfEmpty);
  io("ps", r.Ps);
  io("expected", r.Expected, json::nullIfEmpty);
  io("trans_ms", r.TransMS);
  io("orig", r.Orig, json::nullIfEmpty);
  io("applied", r.Applied);
}

// The restore point's stored JSON form.
Result<std::string> wledEncodeRestorePoint(const WLEDRestorePoint& rp);
Result<WLEDRestorePoint> wledDecodeRestorePoint(std::string_view text);

// Values as the policy reads them. The text form is one canonical text per value: integers within +-2^53
// as digits, other numbers in their shortest round-trip form, booleans "true"/"false", a missing value
// "<nil>", texts as they are, lists "[a b]" and objects "map[k:v]" with sorted keys.
std::string wledValueText(const json::Value* v);
std::optional<double> wledNum(const json::Value* v);
std::int64_t wledInt(const json::Value* v);
// A member of an object by its exact key; nullptr when absent or when obj is no object.
const json::Value* wledMember(const json::Value& obj, std::string_view key);
// Whether the state's nightlight ("nl" "on") is on.
bool wledNightlightOn(const json::Value& state);
// The integer part of a number, saturated to the int range.
int wledIntPart(double x);
WLEDObject wledPick(const json::Value& obj, const std::vector<std::string>& keys);

const std::vector<std::string>& wledTopKeys();
const std::vector<std::string>& wledSegKeys();

std::vector<std::string> WLEDPreflight(const json::Value& state, const WLEDInfo* info);
WLEDSignature WLEDSig(const json::Value& state);
std::vector<std::string> wledSigDiff(const WLEDSignature& expected, const WLEDSignature& current);
std::string wledColSig(const json::Value* col);
bool wledColCovers(std::string_view current, std::string_view expected);

// A capture: a new record, or the preflight's refusals (no record).
struct WLEDCaptured {
  std::optional<WLEDRestorePoint> rp;
  std::vector<std::string> refusals;
};
Result<WLEDCaptured> WLEDCapture(const CancelToken& ctx, WLEDClient& c, Clock& clock = realClock());
WLEDClient::Guard WLEDGuard(const WLEDRestorePoint& rp);
Status WLEDCheckUntouched(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp,
                          Clock& clock = realClock());
Status WLEDRestore(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp, Clock& clock = realClock());
Status WLEDVerifyRestored(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp,
                          Clock& clock = realClock());
Status WLEDRealtimeClear(const CancelToken& ctx, WLEDClient& c, Clock& clock = realClock());

// An object of one member "live": false, the only body a guard lets through beside its allowlist.
json::Value wledLiveOff();
bool wledIsLiveOff(const json::Value& body);

}  // namespace lw
