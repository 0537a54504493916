#include "wled/wled_manager.h"

#include <chrono>
#include <thread>

#include "base/format.h"
#include "platform/udp.h"
#include "wled/wled_overlay.h"

namespace lw {

using json::Value;
using namespace std::chrono_literals;

WLEDManager::WLEDManager(WLEDSampleFn sample, WLEDSettings s, Clock& clock)
    : Sample(std::move(sample)), clock_(clock), S(std::move(s)) {}

std::shared_ptr<WLEDManager> NewWLEDManager(WLEDSampleFn sample, WLEDSettings s, Clock& clock) {
  return std::make_shared<WLEDManager>(std::move(sample), std::move(s), clock);
}

void WLEDManager::setDormant(bool d) {
  wledStateLock g(mu);
  dormant = d;
  if (d) armed = false;
}

WLEDSettings WLEDManager::settings() const {
  wledStateLock g(mu);
  WLEDSettings out = S;
  // The recovery file is the restore point's only home: a saved settings copy never carries it, so a
  // later settings save cannot bring back a record that was handed back meanwhile.
  out.Recovery.clear();
  return out;
}

void WLEDManager::Arm() {
  wledStateLock g(mu);
  if (!dormant) armed = true;
}

Error WLEDManager::fail(Error e) {
  wledStateLock g(mu);
  lastErr = e.message();
  return e;
}

// ---- session gate ----

Status WLEDManager::persistLocked() {
  if (rp) {
    auto text = wledEncodeRestorePoint(*rp);
    if (!text) return lw::fail(text.error());
    S.Recovery = *text;
  } else {
    S.Recovery.clear();
  }
  if (!OnPersist) return {};
  if (auto st = OnPersist(S.Recovery); !st) {
    persistErr = st.error().message();
    return lw::fail(errorf("could not save the recovery record: %w", st.error()));
  }
  persistErr.clear();
  return {};
}

Status WLEDManager::beginOwned(const CancelToken& ctx, bool overlay) {
  std::shared_ptr<WLEDClient> c;
  std::optional<WLEDRestorePoint> held;
  std::string profMAC;
  {
    wledStateLock g(mu);
    if (!armed) return lw::fail(errWLEDNotArmed);
    if (!client || !profile) return lw::fail("no device selected");
    c = client;
    held = rp;
    profMAC = profile->MAC;
  }
  if (held) {
    if (wledIsOverlay(*held) != overlay) {
      return lw::fail(
          "stop and restore the current lights session before changing between controller effects and a realtime "
          "overlay");
    }
    {
      wledStateLock g(mu);
      if (!persistErr.empty()) {
        if (auto st = persistLocked(); !st) {
          g.unlock();
          return lw::fail(fail(errorf("%w; no further changes until it can be saved", st.error())));
        }
      }
    }
    if (auto st = wledCheckSession(ctx, *c, *held, clock_); !st) return lw::fail(fail(st.error()));
    c->setGuard(wledSessionGuard(*held));
    return {};
  }
  {
    wledStateLock g(mu);
    if (!S.Recovery.empty()) {
      lastErr = "a previous session left the controller unrestored: recover or discard it first";
      return lw::fail(lastErr);
    }
  }
  auto cap = wledCaptureSession(ctx, *c, overlay, clock_);
  if (!cap) return lw::fail(fail(errorf("could not read the controller, nothing changed: %w", cap.error())));
  if (!cap->refusals.empty() || !cap->rp) {
    return lw::fail(fail(errorf("%w: %s", errWLEDUnrestorable, wledJoin(cap->refusals, "; "))));
  }
  if (!profMAC.empty() && cap->rp->MAC != profMAC) {
    return lw::fail(fail(Error("the controller at this address is a different device than the selected one")));
  }
  wledStateLock g(mu);
  rp = *cap->rp;
  if (auto st = persistLocked(); !st) {
    rp.reset();
    S.Recovery.clear();
    Error e = errorf("%w; the lights were not touched", st.error());
    lastErr = e.message();
    return lw::fail(e);
  }
  c->setGuard(wledSessionGuard(*rp));
  return {};
}

void WLEDManager::noteApplied(const Value& state) {
  wledStateLock g(mu);
  if (!rp) return;
  for (auto& [k, v] : WLEDSig(state)) rp->Expected[k] = v;
  rp->Applied.t = clock_.wallNow();
  lastState = state;
  lastAt = rp->Applied;
  if (mode == "playlist" && plan && !plan->Order.empty()) {
    playIdx = playCount % static_cast<int>(plan->Order.size());
    ++playCount;
  }
  (void)persistLocked();  // a failure stays in persistErr and blocks the next change of this session
}

void WLEDManager::runOwned(const wledOperationPtr& op, Job job, const std::string& newMode) {
  if (op->stopParent) op->stopParent();
  {
    wledStateLock g(mu);
    mode = newMode;
  }
  auto self = shared_from_this();
  goTask("wled runner", [self, op, job = std::move(job)] {
    Status st = job(op->ctx);
    if (!st && !op->ctx.canceled()) self->fail(st.error());
    op->finish();
  });
}

void WLEDManager::stopRunner() {
  std::function<void()> c;
  std::shared_ptr<Signal> d;
  {
    wledStateLock g(mu);
    c = cancel;
    d = done;
  }
  if (c) {
    c();
    if (d) d->wait();
  }
  wledStateLock g(mu);
  if (!done) {
    mode.clear();
    sync = nullptr;
  }
}

Status WLEDManager::stopOwned(const CancelToken& ctx) {
  stopRunner();
  std::shared_ptr<WLEDClient> c;
  std::optional<WLEDRestorePoint> held;
  {
    wledStateLock g(mu);
    c = client;
    held = rp;
    armed = false;
  }
  if (!c || !held) return {};
  if (auto st = wledRestoreSession(ctx, *c, *held, clock_); !st) {
    wledStateLock g(mu);
    const Error& e = st.error();
    if (errorIs(e, errWLEDChangedElsewhere) || errorIs(e, errWLEDOtherSender)) {
      restoreErr = e.message() + ". Nothing was restored.";
    } else {
      restoreErr = "Could not restore the previous light state: " + e.message() + ". The lights may still show the last look.";
    }
    return st;
  }
  wledStateLock g(mu);
  rp.reset();
  restoreErr.clear();
  lastErr.clear();
  customAnim.clear();
  lastState = Value();
  lastAt = {};
  c->setGuard(nullptr);
  if (auto st = persistLocked(); !st) {
    Error e = errorf("controller restored and verified, but %w", st.error());
    lastErr = e.message();
    return lw::fail(e);
  }
  return {};
}

// Raises stopping, disarms, cancels the job in progress, then waits for the operation lock within the
// context's limit (the record stays when it runs out).
Status WLEDManager::stopEntry(const CancelToken& ctx, std::unique_lock<std::mutex>& op) {
  std::function<void()> c;
  {
    wledStateLock g(mu);
    ++stopping;
    armed = false;
    c = cancel;
  }
  if (c) c();
  // Polled rather than a timed lock, so the wait ends with the context (and the thread checkers see
  // every acquisition).
  op = std::unique_lock(opMu, std::defer_lock);
  while (!op.try_lock()) {
    if (auto st = ctx.check(); !st || ctx.sleepFor(5ms)) {
      stopLeave(op);
      return st ? ctx.check() : st;
    }
  }
  return {};
}

void WLEDManager::stopLeave(std::unique_lock<std::mutex>& op) {
  {
    wledStateLock g(mu);
    --stopping;
  }
  if (op.owns_lock()) op.unlock();
}

Status WLEDManager::StopAll(const CancelToken& ctx) {
  std::unique_lock<std::mutex> op;
  if (auto st = stopEntry(ctx, op); !st) return st;
  Status st = stopOwned(ctx);
  stopLeave(op);
  return st;
}

Status WLEDManager::Discard(const CancelToken& ctx) {
  std::unique_lock<std::mutex> op;
  if (auto st = stopEntry(ctx, op); !st) return st;
  stopRunner();
  {
    wledStateLock g(mu);
    rp.reset();
    restoreErr.clear();
    armed = false;
    if (client) client->setGuard(nullptr);
    (void)persistLocked();  // a failure stays in persistErr
  }
  stopLeave(op);
  return {};
}

Status WLEDManager::recordOverlayIP(std::string_view local) {
  const auto ip = net::parseIp(local);
  if (!ip || ip->unspecified()) return lw::fail("local controller-network address unavailable");
  wledStateLock g(mu);
  if (!rp || !wledIsOverlay(*rp)) return lw::fail("no realtime overlay recovery record");
  rp->LocalIP = std::string(local);
  return persistLocked();
}

std::function<Status(const CancelToken&)> WLEDManager::overlaySendGuard() {
  auto last = std::make_shared<std::optional<Clock::TimePoint>>();
  std::weak_ptr<WLEDManager> w = weak_from_this();
  return [w, last](const CancelToken& ctx) -> Status {
    if (auto st = ctx.check(); !st) return st;
    auto self = w.lock();
    if (!self) return lw::fail("realtime recovery session missing");
    Clock& clock = self->clock_;
    const Clock::TimePoint now = clock.now();
    if (*last && now - **last < 1s) return {};
    *last = now;
    std::shared_ptr<WLEDClient> c;
    std::optional<WLEDRestorePoint> copy;
    {
      wledStateLock g(self->mu);
      c = self->client;
      copy = self->rp;
    }
    if (!c || !copy || !wledIsOverlay(*copy)) return lw::fail("realtime recovery session missing");
    return wledCheckSession(ctx.withDeadline(now + 2s, clock), *c, *copy, clock);
  };
}

// ---- discovery, selection, recovery and status ----

std::vector<WLEDFound> WLEDManager::Scan(const CancelToken& ctx, bool sweep) {
  WLEDDiscoverOpts opts;
  {
    wledStateLock g(mu);
    scanning = true;
    opts.Sweep = sweep;
    if (!S.LastIP.empty()) opts.ExtraHosts.push_back(S.LastIP);
  }
  std::vector<WLEDFound> list = WLEDDiscover(ctx, opts, discoverEnv);
  wledStateLock g(mu);
  found = list;
  scanning = false;
  return list;
}

Result<std::shared_ptr<const WLEDProfile>> WLEDManager::Select(const CancelToken& ctx, const std::string& mac) {
  std::unique_lock op(opMu, std::try_to_lock);
  if (!op.owns_lock()) return lw::fail("lights operation is busy; device selection unchanged");
  {
    wledStateLock g(mu);
    if (stopping > 0) return lw::fail("lights are stopping; selection unchanged");
  }
  return selectOwned(ctx, mac);
}

Result<std::shared_ptr<const WLEDProfile>> WLEDManager::selectOwned(const CancelToken& ctx, const std::string& macIn) {
  std::string mac = macIn;
  bool pending = false;
  std::string current, host, last;
  {
    wledStateLock g(mu);
    const bool busy = cancel || !mode.empty();
    pending = rp.has_value() || !S.Recovery.empty();
    current = S.MAC;
    if (busy) return lw::fail("stop the lights before changing controller");
    if (pending && !mac.empty() && mac != current) {
      return lw::fail("recover or discard the current controller before selecting another");
    }
    for (const WLEDFound& f : found) {
      if (f.Info.MAC == mac) host = f.Host;
    }
    last = S.LastIP;
  }
  if (host.empty() && !last.empty()) {
    const WLEDProbeResult pr = discoverEnv.probe(ctx, last, 1500ms);
    if (pr.isController && (mac.empty() || mac == pr.info.MAC)) {
      host = last;
      mac = pr.info.MAC;
    }
  }
  if (host.empty()) return lw::fail(format("device %s not found on the network: scan again", mac));
  auto c = NewWLEDClient(host);
  auto prof = WLEDBuildProfile(ctx, *c);
  if (!prof) return lw::fail(prof.error());
  if (pending && prof->MAC != current) return lw::fail("controller identity differs from pending recovery");
  auto shared = std::make_shared<const WLEDProfile>(std::move(*prof));
  {
    wledStateLock g(mu);
    // Another controller must not inherit the arming or a plan made of the previous one's effect ids.
    if (shared->MAC != S.MAC) {
      armed = false;
      plan.reset();
    }
    client = c;
    profile = shared;
    S.MAC = shared->MAC;
    S.LastIP = host;
  }
  restartHeartbeat();
  return shared;
}

Result<std::shared_ptr<const WLEDProfile>> WLEDManager::SelectIP(const CancelToken& ctx, std::string_view typed) {
  auto address = discoverEnv.peerAllowed(typed);
  if (!address) return lw::fail(address.error());
  std::unique_lock op(opMu, std::try_to_lock);
  if (!op.owns_lock()) return lw::fail("lights operation is busy; connection unchanged");
  bool pending = false;
  std::string current;
  {
    wledStateLock g(mu);
    const bool closed = stopping > 0 || dormant;
    const bool busy = cancel || !mode.empty();
    pending = rp.has_value() || !S.Recovery.empty();
    current = S.MAC;
    if (closed) return lw::fail("lights are stopping or this tab is closed; connection unchanged");
    if (busy) return lw::fail("stop the lights before changing controller");
  }
  if (auto st = ctx.check(); !st) return lw::fail(st.error());
  auto c = NewWLEDClient(*address);
  auto prof = WLEDBuildProfile(ctx, *c);
  if (!prof) {
    Error cause = prof.error();
    if (cause.message().starts_with("HTTP 3")) cause = Error("controller redirected the read; refusing a different endpoint");
    return lw::fail(errorf("direct read from http://%s/json/info failed: %w. No scan required; no lights changed",
                           *address, cause));
  }
  if (wledTrim(prof->MAC).empty() || wledTrim(prof->Version).empty()) {
    return lw::fail("controller response is missing its MAC identity or firmware version; connection unchanged");
  }
  if (pending && !current.empty() && !wledEqualFold(prof->MAC, current)) {
    return lw::fail("controller identity differs from pending recovery; connection unchanged");
  }
  if (auto st = ctx.check(); !st) return lw::fail(st.error());
  auto shared = std::make_shared<const WLEDProfile>(std::move(*prof));
  {
    wledStateLock g(mu);
    if (stopping > 0 || dormant) return lw::fail("lights are stopping or this tab is closed; connection unchanged");
    client = c;
    profile = shared;
    plan.reset();
    S.MAC = shared->MAC;
    S.LastIP = *address;
    armed = false;
  }
  restartHeartbeat();
  return shared;
}

Status WLEDManager::Recover(const CancelToken& ctx) {
  std::unique_lock<std::mutex> op;
  if (auto st = stopEntry(ctx, op); !st) return st;
  stopRunner();
  Status result = [&]() -> Status {
    std::optional<WLEDRestorePoint> record;
    std::string stored;
    {
      wledStateLock g(mu);
      record = rp;
      stored = S.Recovery;
    }
    if (!record) {
      if (stored.empty()) return {};
      auto decoded = wledDecodeRestorePoint(stored);
      if (!decoded) return lw::fail(decoded.error());
      record = std::move(*decoded);
      wledStateLock g(mu);
      S.MAC = record->MAC;
    }
    if (auto sel = selectOwned(ctx, record->MAC); !sel) return lw::fail(sel.error());
    {
      wledStateLock g(mu);
      rp = record;
    }
    return stopOwned(ctx);
  }();
  stopLeave(op);
  return result;
}

const std::vector<std::string>& wledCaveats() {
  static const std::vector<std::string> lines = {
      "Everything shown is what the controller reports. The core cannot see the real wiring, chips or power supply.",
      "Brightness is limited to reduce power draw. That is not a safety guarantee: set the supply size and current "
      "limiter on the controller.",
      "Frame rate is an estimate from the reported LED count, not a measured safe rate.",
      "Stop releases projector sync/custom realtime overlays back to the controller program without rewriting saved "
      "presets. A playlist keeps its clock; this is not pause/resume at the same position. Built-in theme looks still "
      "refuse an active saved preset or playlist.",
      "Ownership checks use controller identity and sender reports, not an exclusive lock. They can miss manual "
      "changes. Firmware behavior and physical output are not verified on your controller.",
      "Connection status and the current program are read-only checks of the selected controller every few seconds "
      "while it is idle. Checking never changes the lights; what is shown is what the controller reports.",
  };
  return lines;
}

WLEDStatus WLEDManager::statusSnapshot() const {
  static const std::vector<std::string> themeIDs = [] {
    std::vector<std::string> ids;
    for (const WLEDTheme& t : WLEDThemes()) ids.push_back(t.ID);
    return ids;
  }();
  wledStateLock g(mu);
  WLEDStatus s;
  s.Scanning = scanning;
  for (const WLEDFound& f : found) s.Devices.push_back(wledDevView(f));
  s.Profile = profile;
  s.Armed = armed;
  s.Mode = mode;
  if (sync) s.Notice = sync->Notice();
  s.LastErr = lastErr;
  s.Themes = themeIDs;
  if (plan) {
    s.PlanNotes = plan->Notes;
    s.PlanSkipped = plan->Skipped;
  }
  s.Caveats = wledCaveats();
  s.HasRestorePoint = rp.has_value();
  s.RestoreErr = restoreErr;
  s.RecoveryPending = rp.has_value() || !S.Recovery.empty();
  s.Live = live;
  s.FeedRunning = Feed && Feed->Running();
  s.HasPlan = plan.has_value();
  return s;
}

int WLEDManager::SyncModeIndex() const {
  wledStateLock g(mu);
  return S.SyncMode >= 0 && S.SyncMode <= 3 ? S.SyncMode : 0;
}

void WLEDManager::CycleSyncMode(int n) {
  if (n <= 0) n = 1;
  wledStateLock g(mu);
  S.SyncMode = ((S.SyncMode + 1) % n + n) % n;
}

// ---- theme runs ----

Result<WLEDPlan> WLEDManager::BuildPlan(std::string_view themeID) {
  wledStateLock g(mu);
  if (!profile) return lw::fail("no device selected");
  WLEDThemeFound t = WLEDThemeByID(themeID);
  if (!t.found) return lw::fail(format("unknown theme %q", themeID));
  auto p = WLEDBuildPlan(*profile, S.PresetBase, S.Brightness, 0, t.theme);
  if (!p) return p;
  plan = *p;
  S.Theme = t.theme.ID;
  return p;
}

// Gate steps 1 and 2: the operation lock is tried, never waited for, then the slot is claimed.
Result<wledOperationPtr> WLEDManager::gate(const CancelToken& ctx, const std::string& wantMode,
                                          std::unique_lock<std::mutex>& op) {
  op = std::unique_lock(opMu, std::try_to_lock);
  if (!op.owns_lock()) return lw::fail("lights operation is busy; nothing started");
  return claimOperation(ctx, wantMode);
}

Status WLEDManager::Preview(const CancelToken& ctx, int index) {
  std::unique_lock<std::mutex> op;
  auto claimed = gate(ctx, "preview", op);
  if (!claimed) return lw::fail(claimed.error());
  wledOperationPtr o = *claimed;
  Status st = [&]() -> Status {
    if (auto b = beginOwned(o->ctx, false); !b) return b;
    std::optional<WLEDPlan> p;
    std::shared_ptr<WLEDClient> c;
    {
      wledStateLock g(mu);
      p = plan;
      c = client;
    }
    if (!p) return lw::fail("build a plan first");
    // The page's counter only grows: the index is taken modulo the look count.
    const int n = static_cast<int>(p->Order.size());
    const int k = n > 0 ? ((index % n) + n) % n : index;
    auto state = p->PreviewState(k);
    if (!state) return lw::fail(fail(state.error()));
    if (auto r = WLEDRealtimeClear(o->ctx, *c, clock_); !r) return lw::fail(fail(r.error()));
    if (auto r = c->Post(o->ctx, *state); !r) return lw::fail(fail(r.error()));
    {
      wledStateLock g(mu);
      mode = "preview";
      playIdx = k;
    }
    noteApplied(*state);
    wledStateLock g(mu);
    mode = "preview";
    return {};
  }();
  o->finish();
  return st;
}

Status WLEDManager::StartLocal(const CancelToken& ctx) {
  std::unique_lock<std::mutex> op;
  auto claimed = gate(ctx, "playlist", op);
  if (!claimed) return lw::fail(claimed.error());
  wledOperationPtr o = *claimed;
  if (auto b = beginOwned(o->ctx, false); !b) {
    o->finish();
    return b;
  }
  std::optional<WLEDPlan> p;
  std::shared_ptr<WLEDClient> c;
  WLEDRestorePoint held;
  {
    wledStateLock g(mu);
    p = plan;
    c = client;
    if (rp) held = *rp;
    if (p) {
      playCount = 0;
      playIdx = 0;
      customAnim.clear();
    }
  }
  if (!p) {
    o->finish();
    return lw::fail("build a plan first");
  }
  auto self = shared_from_this();
  runOwned(o,
           [self, p = std::move(*p), c, held](const CancelToken& jobCtx) {
             return p.RunLocalHook(
                 jobCtx, *c, nullptr, [&] { return WLEDCheckUntouched(jobCtx, *c, held, self->clock_); },
                 [&](const Value& st) { self->noteApplied(st); });
           },
           "playlist");
  return {};
}

Result<WLEDSeason> WLEDManager::StartAuto(const CancelToken& ctx, Clock::WallTime when) {
  const LocalTime local = civilTime(when, false);
  auto season = WLEDSeasonalTheme(local.month, local.day);
  if (!season) return season;
  if (auto p = BuildPlan(season->id); !p) return lw::fail(p.error());
  if (auto st = StartLocal(ctx); !st) return lw::fail(st.error());
  return season;
}

Status WLEDManager::StartSync(const CancelToken& ctx, WLEDSyncOpts opts) {
  std::unique_lock<std::mutex> op;
  auto claimed = gate(ctx, "sync", op);
  if (!claimed) return lw::fail(claimed.error());
  wledOperationPtr o = *claimed;
  WLEDSampleFn source;
  {
    wledStateLock g(mu);
    if (!Sample && Feed) Sample = [feed = Feed] { return feed->Sample(); };
    source = Sample;
  }
  if (!source && !opts.Custom) {
    o->finish();
    return lw::fail("no show frame source is connected");
  }
  if (auto b = beginOwned(o->ctx, true); !b) {
    o->finish();
    return b;
  }
  auto s = std::make_shared<WLEDSync>();
  {
    wledStateLock g(mu);
    s->P = profile;
    s->C = client;
  }
  s->Sample = source;
  s->Opts = std::move(opts);
  s->NoRestore = true;
  s->clock = &clock_;
  std::weak_ptr<WLEDManager> w = weak_from_this();
  s->OnLocalIP = [w](std::string_view local) -> Status {
    auto self = w.lock();
    return self ? self->recordOverlayIP(local) : lw::fail("no realtime overlay recovery record");
  };
  s->BeforeSend = overlaySendGuard();
  {
    wledStateLock g(mu);
    sync = s;
    customAnim.clear();
  }
  runOwned(o, [s](const CancelToken& jobCtx) { return s->Run(jobCtx); }, "sync");
  return {};
}

}  // namespace lw
