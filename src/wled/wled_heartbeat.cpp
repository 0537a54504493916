// The read-only heartbeat of the selected controller, its status line and the stop at exit.
#include <chrono>

#include "base/format.h"
#include "wled/wled_manager.h"

namespace lw {

using namespace std::chrono_literals;

void WLEDManager::setHeartbeatEvery(Clock::Duration d) {
  wledStateLock g(mu);
  hbEvery = d;
}

void WLEDManager::restartHeartbeat() {
  std::lock_guard hb(hbMu);
  stopHeartbeatOwned();
  std::shared_ptr<WLEDClient> c;
  CancelSource src = CancelSource::detached();
  auto sig = std::make_shared<Signal>();
  {
    wledStateLock g(mu);
    c = client;
    if (!c) return;
    hbCancel = [src]() mutable { src.cancel(); };
    hbDone = sig;
    live = {};
    presetNames.reset();
    presetsAt = {};
  }
  auto self = shared_from_this();
  goTask("wled heartbeat", [self, ctx = src.token(), sig, c] { self->heartbeatLoop(ctx, sig, c); });
}

void WLEDManager::stopHeartbeat() {
  std::lock_guard hb(hbMu);
  stopHeartbeatOwned();
}

void WLEDManager::stopHeartbeatOwned() {
  std::function<void()> c;
  std::shared_ptr<Signal> d;
  {
    wledStateLock g(mu);
    c = std::move(hbCancel);
    d = std::move(hbDone);
    hbCancel = nullptr;
    hbDone = nullptr;
  }
  if (c) {
    c();
    if (d) d->wait();
  }
  wledStateLock g(mu);
  live = {};
}

void WLEDManager::heartbeatLoop(CancelToken ctx, std::shared_ptr<Signal> doneSig, std::shared_ptr<WLEDClient> c) {
  Clock::Duration every;
  {
    wledStateLock g(mu);
    every = hbEvery > Clock::Duration::zero() ? hbEvery : Clock::Duration(5s);
  }
  int failures = 0;
  for (;;) {
    heartbeatOnce(ctx, c, failures);
    if (ctx.sleepFor(every, clock_)) break;
  }
  doneSig->fire();
}

void WLEDManager::markDriving() {
  wledStateLock g(mu);
  if (live.State == "driving") return;
  WLEDLive l;
  l.LastOK = live.LastOK;
  l.State = "driving";
  l.Detail = "This app is driving the lights; the controller can answer slowly while realtime data streams.";
  live = l;
}

void WLEDManager::heartbeatOnce(const CancelToken& ctx, const std::shared_ptr<WLEDClient>& c, int& failures) {
  {
    std::unique_lock op(opMu, std::try_to_lock);
    if (!op.owns_lock()) {
      markDriving();
      return;
    }
  }
  std::string mac;
  bool jobRuns = false;
  {
    wledStateLock g(mu);
    if (dormant) {
      WLEDLive l;
      l.LastOK = live.LastOK;
      l.Detail = "Checks paused while this tab is inactive; select the controller again to reconnect.";
      live = l;
      return;
    }
    mac = S.MAC;
    jobRuns = cancel || !mode.empty();  // a preview left on counts too
  }
  if (jobRuns) {
    markDriving();
    return;
  }
  auto info = c->Info(ctx);
  Status err;
  if (!info) {
    err = lw::fail(info.error());
  } else if (!mac.empty() && !wledEqualFold(mac, info->MAC)) {
    err = lw::fail("controller identity changed; select the intended controller again");
  }
  if (!err) {
    if (ctx.canceled()) return;
    ++failures;
    if (failures < 3) return;
    wledStateLock g(mu);
    if (client != c) return;
    live.State = "unreachable";
    live.Detail = err.error().message();
    live.Program.clear();
    return;
  }
  failures = 0;
  WLEDLive l;
  l.State = "connected";
  l.LastOK.t = clock_.wallNow();
  l.IP = c->Base;
  if (auto st = c->State(ctx); !st) {
    l.Detail = "light state unreadable: " + st.error().message();
  } else {
    l.StateKnown = true;
    l.Program = wledProgram(ctx, *c, *st);
    l.Power = st->On;
    l.Bri = st->Bri;
    l.Segments = static_cast<int>(st->Seg.size());
  }
  bool drive = false;
  {
    wledStateLock g(mu);
    if (client != c || dormant) return;
    if (cancel || !mode.empty()) {
      drive = true;
    } else {
      live = l;
    }
  }
  if (drive) markDriving();
}

std::optional<std::map<std::string, std::string>> WLEDManager::wledPresetNames(const CancelToken& ctx, WLEDClient& c) {
  {
    wledStateLock g(mu);
    if (presetNames && clock_.now() - presetsAt < 300s) return presetNames;
  }
  auto raw = c.Presets(ctx);
  if (!raw || raw->empty()) return std::nullopt;
  std::map<std::string, std::string> names;
  for (const auto& [id, text] : *raw) {
    auto v = json::parse(text.text);
    if (!v || !v->isObject()) continue;
    const json::Value* n = v->findExact("n");
    if (n && n->isString() && !n->asString().empty()) names[id] = n->asString();
  }
  wledStateLock g(mu);
  presetNames = names;
  presetsAt = clock_.now();
  return names;
}

std::string WLEDManager::wledProgram(const CancelToken& ctx, WLEDClient& c, const WLEDState& st) {
  const auto names = wledPresetNames(ctx, c);
  auto name = [&](int id) {
    if (names) {
      auto it = names->find(std::to_string(id));
      if (it != names->end() && !it->second.empty()) return format("%q", it->second);
    }
    return format("#%d", id);
  };
  if (st.Pl < 0) {
    if (st.Ps <= 0) return st.On ? "Unsaved light settings (no preset or playlist active)" : "Off";
    return "Preset " + name(st.Ps);
  }
  std::string out = "Playlist " + name(st.Pl);
  if (st.Ps > 0 && st.Ps != st.Pl) out += ", currently showing preset " + name(st.Ps);
  return out;
}

std::string wledAgo(const WLEDTime& t, Clock& clock) {
  if (!t.set()) return "never";
  const auto age = clock.wallNow() - *t.t;
  if (age < 2s) return "just now";
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(age).count();
  if (age < 60s) return format("%ds ago", secs);
  if (age < 1h) return format("%dm ago", secs / 60);
  return format("%dh ago", secs / 3600);
}

std::string wledLiveLine(const WLEDLive& l, Clock& clock) {
  if (l.State == "driving") return "Driving the lights now; connection checks resume when the show stops.";
  if (l.State == "connected") {
    std::string out = "Connected to the controller (read-only check " + wledAgo(l.LastOK, clock) + ").";
    if (l.StateKnown) {
      out += format(" Power: %s | Brightness: %d/255 (%d%%) | %d segment(s).", l.Power ? "ON" : "OFF", l.Bri,
                    l.Bri * 100 / 255, l.Segments);
    } else {
      if (!l.Detail.empty()) out += " " + l.Detail + ".";
      out += " Checking never changes the lights.";
    }
    return out;
  }
  if (l.State == "unreachable") {
    std::string out = "Controller is not answering";
    if (l.LastOK.set()) out += "; last contact " + wledAgo(l.LastOK, clock);
    if (!l.Detail.empty()) out += ": " + l.Detail;
    return out;
  }
  if (!l.Detail.empty()) return l.Detail;
  return "Connection not checked yet. Checks start after a controller is selected.";
}

Status WLEDManager::Shutdown(const CancelToken& ctx) {
  Status st = StopAll(ctx);
  stopHeartbeat();
  return st;
}

}  // namespace lw
