#include "wled/wled_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/scripted_camera.h"
#include "testing/wled_emulator.h"

namespace lw {
namespace {

using json::Value;
using testing::WledEmulator;
using namespace std::chrono_literals;

std::string text(const Value& v) { return json::write(v).value_or("<unwritable>"); }

int postsTo(const WledEmulator& emu, std::string_view path = "/json/state") {
  int n = 0;
  for (const auto& r : emu.requests()) n += r.method == "POST" && r.path == path;
  return n;
}

template <class F>
bool eventually(F f, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The program the controller shows: power, brightness and the first segment's effect and colours.
std::string program(const WledEmulator& emu) {
  const Value s = emu.state();
  const Value& seg = s.findExact("seg")->items().at(0);
  return text(*s.findExact("on")) + text(*s.findExact("bri")) + text(*seg.findExact("fx")) +
         text(*seg.findExact("col"));
}

// One emulator and a manager whose last address is that emulator; every persisted record is kept with
// the number of state posts the controller had seen when it was written.
struct Rig {
  explicit Rig(const char* address, Clock& clock = realClock(), WLEDSettings s = {}) : emu(options(address)) {
    if (s.LastIP.empty()) s.LastIP = emu.host();
    m = NewWLEDManager(nullptr, s, clock);
    m->discoverEnv.mdnsGroup = address;
    m->discoverEnv.mdnsPort = 9;
    m->discoverEnv.interfaces = [] { return std::vector<net::NetInterface>{}; };
    m->discoverEnv.peerAllowed = [this](std::string_view) -> Result<std::string> { return emu.host(); };
    m->OnPersist = [this](const std::string& bytes) -> Status {
      std::lock_guard g(mu);
      persisted.emplace_back(bytes, postsTo(emu));
      return {};
    };
  }
  ~Rig() { m->Shutdown({}); }
  static testing::WledEmuOptions options(const char* address) {
    auto o = testing::wledEmuAt(address);
    o.transition = 0;
    return o;
  }
  std::pair<std::string, int> lastPersist() {
    std::lock_guard g(mu);
    return persisted.empty() ? std::pair<std::string, int>{"<none>", -1} : persisted.back();
  }
  void selectAndPlan() {
    auto p = m->Select({}, "");
    ASSERT_TRUE(p.has_value()) << p.error().message();
    auto plan = m->BuildPlan("christmas");
    ASSERT_TRUE(plan.has_value()) << plan.error().message();
  }

  WledEmulator emu;
  std::shared_ptr<WLEDManager> m;
  std::mutex mu;
  std::vector<std::pair<std::string, int>> persisted;
};

TEST(WLEDManager, PlaylistSessionIsPersistedFirstAndHandedBack) {
  Rig r("127.64.21.1");
  const auto found = r.m->Scan({}, false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Source, "manual");
  auto p = r.m->Select({}, "a0b1c2d3e4f5");
  ASSERT_TRUE(p.has_value()) << p.error().message();
  auto plan = r.m->BuildPlan("christmas");
  ASSERT_TRUE(plan.has_value()) << plan.error().message();
  EXPECT_EQ(plan->Order.size(), 1u);  // only "Warm glow" (Breathe) exists on this firmware
  EXPECT_EQ(r.m->settings().Theme, "christmas");
  const std::string captured = program(r.emu);

  r.m->Arm();
  ASSERT_TRUE(r.m->StartLocal({}));
  // Stop once the first look was posted and noted.
  ASSERT_TRUE(eventually([&] { return r.lastPersist().second > 0; }));
  {
    std::lock_guard g(r.mu);
    ASSERT_FALSE(r.persisted.empty());
    EXPECT_NE(r.persisted.front().first.find(R"("mac":"a0b1c2d3e4f5")"), std::string::npos);
    EXPECT_EQ(r.persisted.front().second, 0);  // saved before the first state post
  }
  EXPECT_EQ(r.m->statusSnapshot().Mode, "playlist");
  EXPECT_NE(program(r.emu), captured);

  ASSERT_TRUE(r.m->StopAll({}));
  EXPECT_EQ(program(r.emu), captured);
  EXPECT_EQ(r.lastPersist().first, "");
  const WLEDStatus st = r.m->statusSnapshot();
  EXPECT_FALSE(st.RecoveryPending);
  EXPECT_EQ(st.Mode, "");
  EXPECT_FALSE(st.Armed);
  EXPECT_TRUE(st.HasPlan);

  r.m->stopHeartbeat();
  r.emu.clearRequests();
  ASSERT_TRUE(r.m->StopAll({}));
  EXPECT_TRUE(r.emu.requests().empty());
}

TEST(WLEDManager, OutsideChangeKeepsTheRecordUntilDiscard) {
  Rig r("127.64.21.2");
  r.selectAndPlan();
  r.m->Arm();
  // The page's look counter only grows: look 7 of a one-look plan is look 0.
  ASSERT_TRUE(r.m->Preview({}, 7));
  EXPECT_EQ(r.m->statusSnapshot().Mode, "preview");
  ASSERT_TRUE(r.emu.postState(R"({"bri":10})"));

  auto st = r.m->StopAll({});
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(errorIs(st.error(), errWLEDChangedElsewhere)) << st.error().message();
  WLEDStatus s = r.m->statusSnapshot();
  EXPECT_TRUE(s.RecoveryPending);
  EXPECT_EQ(s.RestoreErr, st.error().message() + ". Nothing was restored.");
  EXPECT_NE(r.lastPersist().first, "");

  const int posts = postsTo(r.emu);
  ASSERT_TRUE(r.m->Discard());
  EXPECT_EQ(postsTo(r.emu), posts);
  EXPECT_EQ(r.lastPersist().first, "");
  s = r.m->statusSnapshot();
  EXPECT_FALSE(s.RecoveryPending);
  EXPECT_EQ(s.RestoreErr, "");
}

TEST(WLEDManager, GateRefusals) {
  Rig r("127.64.21.3");
  ASSERT_TRUE(r.m->Select({}, "").has_value());
  // Not armed: nothing captured, the finished preview keeps its mode, selection waits for a stop.
  auto st = r.m->Preview({}, 0);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(errorIs(st.error(), errWLEDNotArmed));
  EXPECT_EQ(r.m->statusSnapshot().Mode, "preview");
  EXPECT_EQ(r.m->statusSnapshot().LastErr, "");
  EXPECT_EQ(r.m->Select({}, "").error().message(), "stop the lights before changing controller");
  EXPECT_EQ(postsTo(r.emu), 0);
  ASSERT_TRUE(r.m->StopAll({}));
  EXPECT_EQ(r.m->statusSnapshot().Mode, "");

  // Armed without a plan: the session is captured and saved, and stays until the stop.
  r.m->Arm();
  EXPECT_EQ(r.m->Preview({}, 0).error().message(), "build a plan first");
  EXPECT_TRUE(r.m->statusSnapshot().HasRestorePoint);
  EXPECT_NE(r.lastPersist().first, "");
  // The record is of the effect kind: an overlay cannot take it over or record an address in it.
  EXPECT_EQ(r.m->recordOverlayIP("127.0.0.1").error().message(), "no realtime overlay recovery record");
  for (const char* bad : {"0.0.0.0", "::", "lights", ""}) {
    EXPECT_EQ(r.m->recordOverlayIP(bad).error().message(), "local controller-network address unavailable") << bad;
  }
  EXPECT_EQ(r.m->overlaySendGuard()({}).error().message(), "realtime recovery session missing");
  ASSERT_TRUE(r.m->StopAll({}));
  EXPECT_FALSE(r.m->statusSnapshot().RecoveryPending);

  // A capture that cannot be saved leaves no session and the lights untouched.
  const int posts = postsTo(r.emu);
  r.m->OnPersist = [](const std::string&) -> Status { return fail("disk full"); };
  r.m->Arm();
  EXPECT_EQ(r.m->Preview({}, 0).error().message(),
            "could not save the recovery record: disk full; the lights were not touched");
  EXPECT_FALSE(r.m->statusSnapshot().RecoveryPending);
  EXPECT_EQ(postsTo(r.emu), posts);
  ASSERT_TRUE(r.m->StopAll({}));

  r.m->setDormant(true);
  EXPECT_EQ(r.m->SelectIP({}, "x").error().message(), "lights are stopping or this tab is closed; connection unchanged");
  EXPECT_TRUE(r.m->Select({}, "").has_value());  // a closed tab does not refuse Select
}

TEST(WLEDManager, RestartedWithARecordRefusesUntilRecovered) {
  std::string record, captured;
  {
    Rig a("127.64.21.4");
    a.selectAndPlan();
    captured = program(a.emu);
    a.m->Arm();
    ASSERT_TRUE(a.m->StartLocal({}));
    // The record as it stands after the first look was noted (saved after that look's post).
    ASSERT_TRUE(eventually([&] { return a.lastPersist().second > 0; }));
    record = a.lastPersist().first;
    // The program "ends" here: the record is dropped from memory without touching the controller.
    ASSERT_TRUE(a.m->Discard());
    ASSERT_NE(program(a.emu), captured);

    WLEDSettings s;
    s.MAC = "a0b1c2d3e4f5";
    s.LastIP = a.emu.host();
    s.Recovery = record;
    auto b = NewWLEDManager(nullptr, s);
    b->OnPersist = [&](const std::string& bytes) -> Status {
      record = bytes;
      return {};
    };
    EXPECT_EQ(b->Select({}, "ffffffffffff").error().message(),
              "recover or discard the current controller before selecting another");
    ASSERT_TRUE(b->Select({}, "a0b1c2d3e4f5").has_value());
    ASSERT_TRUE(b->BuildPlan("christmas").has_value());
    b->Arm();
    const std::string refusal = "a previous session left the controller unrestored: recover or discard it first";
    EXPECT_EQ(b->StartLocal({}).error().message(), refusal);
    EXPECT_EQ(b->Preview({}, 0).error().message(), refusal);
    EXPECT_TRUE(b->statusSnapshot().RecoveryPending);

    auto rec = b->Recover({});
    ASSERT_TRUE(rec.has_value()) << rec.error().message();
    EXPECT_EQ(program(a.emu), captured);
    EXPECT_EQ(record, "");
    EXPECT_FALSE(b->statusSnapshot().RecoveryPending);
    ASSERT_TRUE(b->Recover({}));  // nothing left to recover
    b->Shutdown({});
  }
}

TEST(WLEDManager, RecoverOfAnUnreachableControllerKeepsTheRecord) {
  Rig a("127.64.21.5");
  a.selectAndPlan();
  a.m->Arm();
  ASSERT_TRUE(a.m->Preview({}, 0));
  const std::string record = a.lastPersist().first;
  ASSERT_TRUE(a.m->Discard());

  WLEDSettings s;
  s.LastIP = a.emu.host();
  s.Recovery = record;
  auto b = NewWLEDManager(nullptr, s);
  a.emu.setDead(testing::WledEmuDead::Refused);
  auto st = b->Recover({});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "device a0b1c2d3e4f5 not found on the network: scan again");
  EXPECT_TRUE(b->statusSnapshot().RecoveryPending);
  EXPECT_EQ(b->settings().MAC, "a0b1c2d3e4f5");
  EXPECT_EQ(b->settings().Recovery, "");  // the record lives in the recovery file, never in saved settings
}

TEST(WLEDManager, SendGuardChecksAtMostOncePerSecond) {
  FakeClock clock;
  Rig r("127.64.21.6", clock);
  ASSERT_TRUE(r.m->Select({}, "").has_value());
  r.m->stopHeartbeat();
  // An overlay session, as a sync start would capture it.
  r.m->Arm();
  ASSERT_TRUE(r.m->beginOwned({}, true));
  ASSERT_TRUE(r.m->recordOverlayIP("127.0.0.1"));
  EXPECT_NE(r.lastPersist().first.find(R"("local_ip":"127.0.0.1")"), std::string::npos);
  auto guard = r.m->overlaySendGuard();
  auto infoReads = [&] {
    int n = 0;
    for (const auto& q : r.emu.requests()) n += q.path == "/json/info";
    return n;
  };
  r.emu.clearRequests();
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(guard({}));
    clock.advance(33ms);
  }
  EXPECT_EQ(infoReads(), 1);
  clock.advance(10ms);  // 1 s since the first check
  ASSERT_TRUE(guard({}));
  EXPECT_EQ(infoReads(), 2);
  CancelSource gone;
  gone.cancel();
  EXPECT_TRUE(errorIs(guard(gone.token()).error(), errCanceled));
  testing::ClockPump pump(clock);
  ASSERT_TRUE(r.m->StopAll({}));
}

TEST(WLEDManager, SelectionRules) {
  Rig r("127.64.21.7");
  EXPECT_EQ(r.m->Select({}, "001122334455").error().message(),
            "device 001122334455 not found on the network: scan again");
  auto p = r.m->SelectIP({}, "typed");
  ASSERT_TRUE(p.has_value()) << p.error().message();
  EXPECT_EQ((*p)->MAC, "a0b1c2d3e4f5");
  EXPECT_EQ(r.m->settings().LastIP, r.emu.host());

  r.emu.editInfo([](Value& i) {
    for (auto& [k, v] : i.members()) {
      if (k == "ver") v = Value::string(" ");
    }
  });
  EXPECT_EQ(r.m->SelectIP({}, "typed").error().message(),
            "controller response is missing its MAC identity or firmware version; connection unchanged");

  struct Cycle {
    int from, n, want;
  } cycles[] = {{3, 4, 0}, {1, 4, 2}, {2, 0, 0}, {7, 4, 0}};
  for (const Cycle& c : cycles) {
    WLEDSettings s;
    s.SyncMode = c.from;
    auto m = NewWLEDManager(nullptr, s);
    m->CycleSyncMode(c.n);
    EXPECT_EQ(m->settings().SyncMode, c.want) << c.from << " " << c.n;
  }
  for (int stored : {7, -1}) {
    WLEDSettings s;
    s.SyncMode = stored;
    EXPECT_EQ(NewWLEDManager(nullptr, s)->SyncModeIndex(), 0);
  }
  const WLEDStatus st = NewWLEDManager(nullptr, {})->statusSnapshot();
  EXPECT_FALSE(st.HasPlan);
  EXPECT_TRUE(st.PlanNotes.empty());
  EXPECT_EQ(st.Caveats.size(), 6u);
  EXPECT_EQ(st.Themes.size(), 10u);
  EXPECT_FALSE(st.FeedRunning);
}

TEST(WLEDManager, AnotherDeviceAtTheAddressDropsArmingAndPlan) {
  Rig r("127.64.21.11");
  r.selectAndPlan();
  r.m->Arm();
  ASSERT_TRUE(r.m->Select({}, "").has_value());  // the same controller keeps both
  EXPECT_TRUE(r.m->statusSnapshot().Armed);
  EXPECT_TRUE(r.m->statusSnapshot().HasPlan);
  r.emu.editInfo([](Value& i) {
    for (auto& [k, v] : i.members()) {
      if (k == "mac") v = Value::string("0a0b0c0d0e0f");
    }
  });
  ASSERT_TRUE(r.m->Select({}, "").has_value());
  EXPECT_EQ(r.m->settings().MAC, "0a0b0c0d0e0f");
  EXPECT_FALSE(r.m->statusSnapshot().Armed);
  EXPECT_FALSE(r.m->statusSnapshot().HasPlan);
}

TEST(WLEDManager, StartAutoBySeason) {
  Rig r("127.64.21.8");
  ASSERT_TRUE(r.m->Select({}, "").has_value());
  r.m->Arm();
  auto civil = [](int month, int day) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
  };
  auto june = r.m->StartAuto({}, civil(6, 15));
  ASSERT_FALSE(june.has_value());
  EXPECT_EQ(june.error().message(), "no seasonal theme applies to this date, pick one");
  EXPECT_FALSE(r.m->statusSnapshot().HasPlan);
  EXPECT_EQ(postsTo(r.emu), 0);

  auto xmas = r.m->StartAuto({}, civil(12, 25));
  ASSERT_TRUE(xmas.has_value()) << xmas.error().message();
  EXPECT_EQ(xmas->id, "christmas");
  EXPECT_EQ(xmas->reason, "December");
  EXPECT_EQ(r.m->statusSnapshot().Mode, "playlist");
  ASSERT_TRUE(r.m->StopAll({}));
}

TEST(WLEDManager, SyncStreamsAnOverlayAndHandsItBack) {
  Rig r("127.64.21.10");
  ASSERT_TRUE(r.m->Select({}, "").has_value());
  r.m->Arm();
  EXPECT_EQ(r.m->StartSync({}, {}).error().message(), "no show frame source is connected");
  auto feed = std::make_shared<WLEDFeed>();
  feed->MaxAge = 1h;  // the one offered frame stays fresh however slow the run
  r.m->Feed = feed;
  std::vector<std::uint8_t> bgra(16 * 4, 0);
  for (std::size_t i = 0; i < bgra.size(); i += 4) bgra[i + 2] = 200;  // red
  ASSERT_TRUE(feed->OfferBGRA(bgra, 4, 4, 33'333'333ns, true, "a"));
  WLEDSyncOpts opts;
  opts.Protocol = "udp";
  r.m->Arm();
  ASSERT_TRUE(r.m->StartSync({}, opts));
  EXPECT_EQ(r.m->statusSnapshot().Mode, "sync");
  EXPECT_TRUE(r.m->statusSnapshot().FeedRunning);
  ASSERT_TRUE(r.emu.waitDatagrams(1, 3000));
  EXPECT_TRUE(eventually([&] { return r.m->statusSnapshot().Notice == "streaming over UDP realtime"; }));
  EXPECT_NE(r.lastPersist().first.find(R"("kind":"realtime-overlay-v1")"), std::string::npos);
  EXPECT_NE(r.lastPersist().first.find(R"("local_ip":"127.0.0.1")"), std::string::npos);
  ASSERT_TRUE(r.m->StopAll({}));
  EXPECT_FALSE(r.emu.live());
  EXPECT_EQ(r.lastPersist().first, "");
  EXPECT_EQ(r.m->statusSnapshot().Notice, "");
}

void waitForSleepers(const FakeClock& c, int n) {
  ASSERT_TRUE(eventually([&] { return c.sleepers() == n; }));
}

TEST(WLEDManager, HeartbeatCountsFailuresAndPausesWhileDriving) {
  FakeClock clock;
  Rig r("127.64.21.9", clock);
  r.emu.editState([](Value& s) {
    for (auto& [k, v] : s.members()) {
      if (k == "pl") v = Value::integer(2);
      if (k == "ps") v = Value::integer(5);
    }
  });
  r.emu.setDoc("/presets.json", R"({"5":{"n":"Snow \"night\""},"2":{"n":""}})");
  ASSERT_TRUE(r.m->Select({}, "").has_value());
  // The first check runs at once, before the clock moves.
  ASSERT_TRUE(eventually([&] { return r.m->statusSnapshot().Live.State == "connected"; }));
  WLEDLive live = r.m->statusSnapshot().Live;
  EXPECT_EQ(live.Program, R"(Playlist #2, currently showing preset "Snow \"night\"")");
  EXPECT_EQ(wledLiveLine(live, clock),
            "Connected to the controller (read-only check just now). Power: ON | Brightness: 128/255 (50%) | 1 "
            "segment(s).");
  waitForSleepers(clock, 1);

  auto infoReads = [&] {
    int n = 0;
    for (const auto& q : r.emu.requests()) n += q.path == "/json/info";
    return n;
  };
  auto nextCheck = [&] {
    const int before = infoReads();
    clock.advance(5s);
    ASSERT_TRUE(eventually([&] { return infoReads() > before; }));
    waitForSleepers(clock, 1);
  };
  // Another device now answers at this address.
  r.emu.editInfo([](Value& i) {
    for (auto& [k, v] : i.members()) {
      if (k == "mac") v = Value::string("ffeeddccbbaa");
    }
  });
  nextCheck();
  nextCheck();
  EXPECT_EQ(r.m->statusSnapshot().Live.State, "connected");
  nextCheck();
  live = r.m->statusSnapshot().Live;
  EXPECT_EQ(live.State, "unreachable");
  EXPECT_EQ(live.Bri, 128);
  EXPECT_EQ(wledLiveLine(live, clock),
            "Controller is not answering; last contact 15s ago: controller identity changed; select the intended "
            "controller again");

  // A preview left on: the next check only records that the program drives the lights.
  r.emu.editInfo([](Value& i) {
    for (auto& [k, v] : i.members()) {
      if (k == "mac") v = Value::string("a0b1c2d3e4f5");
    }
  });
  r.emu.editState([](Value& s) {
    for (auto& [k, v] : s.members()) {
      if (k == "pl" || k == "ps") v = Value::integer(-1);
    }
  });
  r.m->Arm();
  {
    testing::ClockPump pump(clock);
    EXPECT_EQ(r.m->Preview({}, 0).error().message(), "build a plan first");
  }
  waitForSleepers(clock, 1);
  r.emu.clearRequests();
  clock.advance(5s);
  ASSERT_TRUE(eventually([&] { return r.m->statusSnapshot().Live.State == "driving"; }));
  EXPECT_EQ(wledLiveLine(r.m->statusSnapshot().Live, clock),
            "Driving the lights now; connection checks resume when the show stops.");
  waitForSleepers(clock, 1);
  EXPECT_TRUE(r.emu.requests().empty());
  testing::ClockPump pump(clock);
  ASSERT_TRUE(r.m->StopAll({}));
}

TEST(WLEDManager, AgesAndLines) {
  FakeClock clock;
  struct Age {
    std::chrono::milliseconds ago;
    const char* want;
  } ages[] = {{1900ms, "just now"}, {2000ms, "2s ago"},   {59900ms, "59s ago"},
              {60s, "1m ago"},      {3599s, "59m ago"},   {3600s, "1h ago"}};
  for (const Age& a : ages) {
    WLEDTime t;
    t.t = clock.wallNow() - a.ago;
    EXPECT_EQ(wledAgo(t, clock), a.want) << a.ago.count();
  }
  EXPECT_EQ(wledAgo({}, clock), "never");

  WLEDLive l;
  EXPECT_EQ(wledLiveLine(l, clock), "Connection not checked yet. Checks start after a controller is selected.");
  l.State = "connected";
  l.LastOK.t = clock.wallNow() - 30s;
  l.Detail = "light state unreadable: HTTP 500";
  EXPECT_EQ(wledLiveLine(l, clock), "Connected to the controller (read-only check 30s ago). light state unreadable: "
                                    "HTTP 500. Checking never changes the lights.");
  l = {};
  l.State = "unreachable";
  EXPECT_EQ(wledLiveLine(l, clock), "Controller is not answering");
}

}  // namespace
}  // namespace lw
