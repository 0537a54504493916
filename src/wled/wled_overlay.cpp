#include "wled/wled_overlay.h"

#include "base/format.h"
#include "platform/udp.h"

namespace lw {
namespace {

using json::Value;

const Value* member(const Value& obj, std::string_view key) { return wledMember(obj, key); }
int intPart(double x) { return wledIntPart(x); }

Result<WLEDCaptured> captureOverlay(const CancelToken& ctx, WLEDClient& c, Clock& clock) {
  auto info = c.Info(ctx);
  if (!info) return fail(info.error());
  auto state = c.RawState(ctx);
  if (!state) return fail(state.error());
  Value copy = *state;
  for (auto& [k, v] : copy.members()) {
    if (k == "pl" || k == "ps") v = Value::integer(-1);
  }
  if (!copy.findExact("pl")) copy.add("pl", Value::integer(-1));
  if (!copy.findExact("ps")) copy.add("ps", Value::integer(-1));
  WLEDCaptured out;
  out.refusals = WLEDPreflight(copy, &*info);
  if (!out.refusals.empty()) return out;
  if (info->MAC.empty()) return fail("controller identity missing");
  const auto pl = wledNum(member(*state, "pl"));
  if (!pl) return fail("controller did not report its playlist identity");
  const auto ps = wledNum(member(*state, "ps"));
  if (!ps) return fail("controller did not report its preset identity");
  WLEDRestorePoint rp;
  rp.Kind = std::string(kWLEDOverlayKind);
  rp.MAC = info->MAC;
  rp.Taken.t = clock.wallNow();
  rp.Playlist = intPart(*pl);
  rp.Ps = intPart(*ps);
  rp.Orig = WLEDSig(*state);
  out.rp = std::move(rp);
  return out;
}

Status checkOverlay(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp) {
  auto info = c.Info(ctx);
  if (!info) return fail(info.error());
  if (info->MAC != rp.MAC) return fail("controller identity changed; no handback written");
  if (info->Live) {
    const auto local = net::parseIp(rp.LocalIP);
    const auto sender = net::parseIp(info->LIP);
    if (!local || local->unspecified() || !sender || *local != *sender) return fail(errWLEDOtherSender);
  }
  auto state = c.RawState(ctx);
  if (!state) return fail(state.error());
  const auto pl = wledNum(member(*state, "pl"));
  if (!pl) return fail("playlist identity unavailable");
  const auto ps = wledNum(member(*state, "ps"));
  if (!ps) return fail("preset identity unavailable");
  if (intPart(*pl) != rp.Playlist || (rp.Playlist < 0 && intPart(*ps) != rp.Ps)) {
    return fail(errorf("%w (controller program changed; no restart or restore sent)", errWLEDChangedElsewhere));
  }
  if (wledNightlightOn(*state)) return fail(errWLEDChangedElsewhere);
  if (rp.Playlist < 0 && !wledSigDiff(rp.Orig, WLEDSig(*state)).empty()) return fail(errWLEDChangedElsewhere);
  if (auto lor = wledNum(member(*state, "lor")); lor && *lor != 0) return fail(errWLEDChangedElsewhere);
  return {};
}

}  // namespace

bool wledIsOverlay(const WLEDRestorePoint& rp) { return rp.Kind == kWLEDOverlayKind; }

Result<WLEDCaptured> wledCaptureSession(const CancelToken& ctx, WLEDClient& c, bool overlay, Clock& clock) {
  return overlay ? captureOverlay(ctx, c, clock) : WLEDCapture(ctx, c, clock);
}

WLEDClient::Guard wledSessionGuard(const WLEDRestorePoint& rp) {
  if (!wledIsOverlay(rp)) return WLEDGuard(rp);
  return [](const Value& body) -> Status {
    if (wledIsLiveOff(body)) return {};
    return fail("realtime overlay must not change controller effects, presets or configuration");
  };
}

Status wledCheckSession(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp, Clock& clock) {
  return wledIsOverlay(rp) ? checkOverlay(ctx, c, rp) : WLEDCheckUntouched(ctx, c, rp, clock);
}

Status wledRestoreSession(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp, Clock& clock) {
  if (!wledIsOverlay(rp)) return WLEDRestore(ctx, c, rp, clock);
  if (auto st = checkOverlay(ctx, c, rp); !st) return st;
  if (auto st = c.postRaw(ctx, wledLiveOff()); !st) return st;
  auto info = c.Info(ctx);
  if (!info) return fail(info.error());
  if (info->Live) return fail("controller still reports realtime mode; handback unverified");
  return checkOverlay(ctx, c, rp);
}

}  // namespace lw
