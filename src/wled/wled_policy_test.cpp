#include "wled/wled_policy.h"

#include <gtest/gtest.h>

#include "platform/udp.h"
#include "testing/scripted_camera.h"
#include "testing/wled_emulator.h"

namespace lw {
namespace {

using json::Value;
using testing::WledEmulator;
using testing::WledEmuOptions;

Value J(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : Value();
}

std::string textOf(std::string_view j) {
  const Value v = J(j);
  return wledValueText(&v);
}

std::int64_t intOf(std::string_view j) {
  const Value v = J(j);
  return wledInt(&v);
}

const char* kSafeState =
    R"({"on":true,"bri":128,"transition":7,"ps":-1,"pl":-1,"nl":{"on":false},"live":false,"lor":0,)"
    R"("seg":[{"id":0,"start":0,"stop":30,"fx":9,"sx":128,"ix":128,"pal":0,"on":true,"bri":255,)"
    R"("col":[[255,160,0],[0,0,0],[0,0,0]]}]})";

WledEmuOptions at(const char* address, bool rgbw = false) {
  WledEmuOptions o;
  o.address = address;
  o.ddp = false;
  o.udp = false;
  o.rgbw = rgbw;
  o.transition = 0;  // keeps the settle waits short
  return o;
}

TEST(WLEDPolicy, PreflightLists) {
  struct Case {
    const char* name;
    const char* state;
    bool infoLive;
    std::vector<std::string> want;
  } cases[] = {
      {"safe", kSafeState, false, {}},
      {"preset 0 passes", R"({"on":true,"bri":1,"transition":0,"ps":0,"seg":[{"id":0,"start":0,"stop":1,"fx":0,)"
                          R"("sx":0,"ix":0,"pal":0,"on":true,"bri":1}]})",
       false, {}},
      {"info live", kSafeState, true, {"the controller is receiving realtime data from another source"}},
      {"playlist 0", R"({"on":true,"bri":1,"transition":0,"pl":0,"seg":[{"id":0,"start":0,"stop":1,"fx":0,)"
                     R"("sx":0,"ix":0,"pal":0,"on":true,"bri":1}]})",
       false, {"a playlist is running on the controller; the dashboard cannot restart it"}},
      {"five problems",
       R"({"pl":3,"nl":{"on":true},"lor":1,"transition":"slow","seg":[{"id":0,"start":0,"stop":1,"fx":0,"sx":0,)"
       R"("ix":0,"pal":0,"on":true},7,{"id":2,"start":0,"stop":1,"fx":0,"sx":0,"ix":0,"pal":0,"on":true,"bri":1,"frz":true}]})",
       false,
       {"a playlist is running on the controller; the dashboard cannot restart it", "the nightlight timer is active",
        "a live data override is set", "segment 0 did not report \"bri\"", "segment 1 could not be read",
        "the controller did not report its transition time, so a finished change cannot be told apart from a "
        "manual one",
        "segment 2 is frozen and the dashboard will not unfreeze it", "the controller did not report \"on\"",
        "the controller did not report \"bri\""}},
      {"no segments", R"({"on":true,"bri":1,"transition":0,"ps":5,"live":true,"seg":[]})", false,
       {"a saved preset is active; changing the lights would clear its active marker and the dashboard cannot "
        "re-select it safely",
        "the controller is receiving realtime data from another source", "the controller reported no segments"}},
  };
  for (const auto& c : cases) {
    WLEDInfo info;
    info.Live = c.infoLive;
    EXPECT_EQ(WLEDPreflight(J(c.state), &info), c.want) << c.name;
  }
}

TEST(WLEDPolicy, SignatureOfAState) {
  const WLEDSignature sig = WLEDSig(J(
      R"({"on":true,"bri":128.0,"ps":3,"pl":-1,"lor":0,"seg":[{"id":0,"start":0,"stop":30,"fx":9,"sx":128,"ix":128,)"
      R"("pal":0,"on":true,"bri":255,"col":[[255,160,0],[],"x",[0,0,0]]},{"start":5,"frz":true},"junk"]})"));
  std::map<std::string, std::string> text;
  for (const auto& [k, v] : sig) text[k] = wledValueText(&v);
  const std::map<std::string, std::string> want = {
      {"on", "true"},          {"bri", "128"},           {"own.preset", "true"},  {"own.playlist", "false"},
      {"own.nightlight", "false"}, {"own.override", "false"}, {"frz0", "false"},  {"seg0", "0 30 9 128 128 0 true 255"},
      {"col0", "255,160,0|0,0,0"}, {"frz-1", "true"},     {"seg-1", "5 <nil> <nil> <nil> <nil> <nil> <nil> <nil>"},
  };
  EXPECT_EQ(text, want);
}

TEST(WLEDPolicy, CanonicalValueText) {
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {"128", "128"},          {"128.0", "128"},       {"1e2", "100"},          {"-0", "0"},
      {"0.5", "0.5"},          {"9007199254740992", "9007199254740992"},     {"9007199254740993", "9007199254740992"},
      {"1e300", "1e+300"},     {"0.00001", "1e-05"},   {"true", "true"},        {"null", "<nil>"},
      {"\"a b\"", "a b"},      {"[1,2.0]", "[1 2]"},   {R"({"b":1,"a":[]})", "map[a:[] b:1]"},
      {"\"\xff\"", "\xef\xbf\xbd"},
  };
  for (const auto& c : cases) EXPECT_EQ(textOf(c.json), c.text) << c.json;
  EXPECT_EQ(wledValueText(nullptr), "<nil>");
  EXPECT_EQ(wledInt(nullptr), -1);
  EXPECT_EQ(intOf("-2.9"), -2);
  EXPECT_EQ(intOf("1e300"), INT64_MAX);
  EXPECT_EQ(intOf("\"3\""), -1);
}

TEST(WLEDPolicy, ColourCoverageAndDifference) {
  EXPECT_TRUE(wledColCovers("255,0,0,0", "255,0,0"));
  EXPECT_FALSE(wledColCovers("255,0,0", "255,0,0|0,0,255"));
  EXPECT_FALSE(wledColCovers("255,0", "255,0,0"));
  EXPECT_TRUE(wledColCovers("1,2,3|4,5,6", "1,2,3"));
  const Value seven = J("7");
  EXPECT_EQ(wledColSig(&seven), "");

  const auto base = WLEDSig(J(kSafeState));
  auto changed = J(kSafeState);
  changed = J(R"({"on":true,"bri":128,"transition":7,"ps":-1,"pl":-1,"live":false,"lor":0,"seg":[)"
              R"({"id":0,"start":0,"stop":30,"fx":9,"sx":128,"ix":128,"pal":0,"on":true,"bri":255,"col":[[255,160,0,0]]},)"
              R"({"id":1,"start":30,"stop":40,"fx":0,"sx":0,"ix":0,"pal":0,"on":true,"bri":1,"col":[[1,1,1]]},)"
              R"({"id":10,"start":40,"stop":41,"fx":0,"sx":0,"ix":0,"pal":0,"on":true,"bri":1}]})");
  EXPECT_EQ(wledSigDiff(base, WLEDSig(changed)),
            (std::vector<std::string>{"col0", "col1", "frz1", "frz10", "seg1", "seg10"}));
  // A removed segment shows up as its keys missing on the current side (and a white channel that is gone
  // no longer covers); keys sort bytewise.
  EXPECT_EQ(wledSigDiff(WLEDSig(changed), base),
            (std::vector<std::string>{"col0", "col1", "frz1", "frz10", "seg1", "seg10"}));
  EXPECT_TRUE(wledSigDiff(base, WLEDSig(J(kSafeState))).empty());
}

TEST(WLEDPolicy, WriteGuard) {
  WLEDRestorePoint rp;
  rp.Segs = {wledPick(J(R"({"id":0,"start":0,"stop":30,"fx":1})"), wledSegKeys())};
  const auto guard = WLEDGuard(rp);
  struct Case {
    const char* body;
    const char* err;  // "" passes
  } cases[] = {
      {R"({"live":false})", ""},
      {R"({"live":false,"on":true})", "wled policy: key \"live\" is not on the write allowlist"},
      {R"({"on":true,"bri":40})", ""},
      {R"({"ps":3})", "wled policy: key \"ps\" is not on the write allowlist"},
      {R"({"seg":{"id":0}})", "wled policy: unreadable seg value"},
      {R"({"seg":[{"id":0,"start":0,"fx":3},7]})", ""},
      {R"({"seg":[{"id":0.0,"start":0.0}]})", ""},
      {R"({"seg":[{"id":0,"start":5}]})", "wled policy: segment 0 start would change (0 to 5)"},
      {R"({"seg":[{"id":0,"stop":31}]})", "wled policy: segment 0 stop would change (30 to 31)"},
      {R"({"seg":[{"id":1,"fx":3}]})", "wled policy: segment 1 was not captured"},
      {R"({"seg":[{"fx":3}]})", "wled policy: segment <nil> was not captured"},
      {R"({"seg":[{"id":0,"frz":false}]})", "wled policy: segment key \"frz\" is not on the write allowlist"},
  };
  for (const auto& c : cases) {
    const Status st = guard(J(c.body));
    EXPECT_EQ(st ? "" : st.error().message(), c.err) << c.body;
  }
}

TEST(WLEDPolicy, RestorePointRoundTripsThroughJSON) {
  FakeClock clock;
  WledEmulator emu(at("127.64.5.1"));
  auto c = NewWLEDClient(emu.base());
  auto cap = WLEDCapture({}, *c, clock);
  ASSERT_TRUE(cap.has_value());
  ASSERT_TRUE(cap->rp.has_value());
  WLEDRestorePoint rp = *cap->rp;
  EXPECT_EQ(rp.Ps, -1);
  EXPECT_EQ(rp.TransMS, 0);
  auto text = wledEncodeRestorePoint(rp);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find(R"("applied":"0001-01-01T00:00:00Z")"), std::string::npos) << *text;
  EXPECT_EQ(text->find("\"kind\""), std::string::npos);
  auto back = wledDecodeRestorePoint(*text);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->Taken, rp.Taken);
  EXPECT_FALSE(back->Applied.set());
  EXPECT_EQ(back->MAC, rp.MAC);
  EXPECT_TRUE(wledSigDiff(back->Orig, rp.Orig).empty());
  // Numbers written as floats by another writer read back to the same verdicts.
  std::string floats = *text;
  for (std::size_t at = 0; (at = floats.find("\"bri\":255", at)) != std::string::npos; at += 11) {
    floats.replace(at, 9, "\"bri\":255.0");
  }
  auto fromFloats = wledDecodeRestorePoint(floats);
  ASSERT_TRUE(fromFloats.has_value());
  EXPECT_TRUE(WLEDGuard(*fromFloats)(J(R"({"seg":[{"id":0,"start":0,"stop":30}]})")));
  EXPECT_TRUE(WLEDCheckUntouched({}, *c, *fromFloats, clock));
  // A record with nulls and omissions (an overlay's unfilled fields) reads back empty.
  auto sparse = wledDecodeRestorePoint(
      R"({"kind":"realtime-overlay-v1","mac":"m","taken":"2026-03-01T10:20:30.5+01:00","top":null,)"
      R"("segs":null,"ps":-1,"expected":null,"trans_ms":0,"orig":{"on":true},"applied":"0001-01-01T00:00:00Z"})");
  ASSERT_TRUE(sparse.has_value()) << sparse.error().message();
  EXPECT_TRUE(sparse->Top.empty() && sparse->Segs.empty() && sparse->Expected.empty());
  EXPECT_EQ(sparse->Playlist, 0);
  ASSERT_TRUE(sparse->Taken.set());
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(sparse->Taken.t->time_since_epoch()).count(),
            1772356830500LL);
  auto again = wledEncodeRestorePoint(*sparse);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->find(R"("top":null,"segs":null,"ps":-1,"expected":null)"), std::string::npos) << *again;
  EXPECT_FALSE(wledDecodeRestorePoint(R"({"taken":"yesterday"})").has_value());
}

TEST(WLEDPolicy, UntouchedRestoreAndVerifyOnAnRgbwController) {
  Clock& clock = realClock();
  WledEmulator emu(at("127.64.5.2", true));
  emu.editState([](Value& s) {
    for (auto& [k, v] : s.members()) {
      if (k != "seg") continue;
      for (auto& [sk, sv] : v.items()[0].members()) {
        if (sk == "col") sv = J("[[255,160,0]]");  // captured as RGB, reported back as RGBW later
      }
    }
  });
  auto c = NewWLEDClient(emu.base());
  auto cap = WLEDCapture({}, *c, clock);
  ASSERT_TRUE(cap.has_value() && cap->rp.has_value());
  WLEDRestorePoint rp = *cap->rp;
  c->setGuard(WLEDGuard(rp));
  const Value change = J(R"({"on":true,"bri":40,"seg":[{"id":0,"start":0,"stop":30,"fx":3,"sx":128,"ix":128,)"
                         R"("pal":0,"on":true,"bri":255,"col":[[0,0,255]]}]})");
  ASSERT_TRUE(c->Post({}, change));
  // Our own write folded into what the controller should show is not an outside change.
  for (const auto& [k, v] : WLEDSig(change)) rp.Expected[k] = v;
  rp.Applied.t = clock.wallNow();
  ASSERT_TRUE(WLEDCheckUntouched({}, *c, rp, clock));
  emu.clearRequests();
  ASSERT_TRUE(WLEDRestore({}, *c, rp, clock));
  const auto reqs = emu.requests();
  std::vector<std::string> posts;
  for (const auto& r : reqs) {
    if (r.method == "POST") posts.push_back(r.body);
  }
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1], R"({"live":false})");
  EXPECT_EQ(wledValueText(wledMember(emu.state(), "bri")), "128");
}

TEST(WLEDPolicy, AChangeByAnotherClientStopsEverything) {
  Clock& clock = realClock();
  WledEmulator emu(at("127.64.5.3"));
  auto c = NewWLEDClient(emu.base());
  auto cap = WLEDCapture({}, *c, clock);
  ASSERT_TRUE(cap.has_value() && cap->rp.has_value());
  ASSERT_TRUE(emu.postState(R"({"seg":[{"id":0,"fx":44}]})"));  // someone else, through the controller
  auto st = WLEDCheckUntouched({}, *c, *cap->rp, clock);
  ASSERT_FALSE(st);
  EXPECT_TRUE(errorIs(st.error(), errWLEDChangedElsewhere));
  EXPECT_EQ(st.error().message(), std::string(errWLEDChangedElsewhere.message()) + " (changed: seg0)");
  emu.clearRequests();
  st = WLEDRestore({}, *c, *cap->rp, clock);
  ASSERT_FALSE(st);
  EXPECT_TRUE(errorIs(st.error(), errWLEDChangedElsewhere));
  for (const auto& r : emu.requests()) EXPECT_NE(r.method, "POST");
  // Another device at the address is named and nothing is restored.
  emu.editInfo([](Value& v) {
    for (auto& [k, m] : v.members()) {
      if (k == "mac") m = Value::string("ffffffffffff");
    }
  });
  st = WLEDRestore({}, *c, *cap->rp, clock);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(),
            "the controller at this address is a different device (ffffffffffff), nothing restored");
}

TEST(WLEDPolicy, RealtimeWaitNamesTheOtherSender) {
  WledEmuOptions o = at("127.64.5.5");
  o.udp = true;
  WledEmulator emu(o);
  auto c = NewWLEDClient(emu.base());
  FakeClock clock;
  ASSERT_TRUE(WLEDRealtimeClear({}, *c, clock));
  auto tx = net::UdpSocket::bindTo("127.0.0.1", 0);
  ASSERT_TRUE(tx.has_value());
  const std::vector<std::uint8_t> drgb = {2, 2, 1, 2, 3};
  ASSERT_TRUE(tx->sendTo(drgb, emu.address(), emu.udpPort()));
  ASSERT_TRUE(emu.waitDatagrams(1, 2000));
  Status st;
  {
    testing::ClockPump pump(clock);  // the four seconds pass in about half a second
    st = WLEDRealtimeClear({}, *c, clock);
  }
  ASSERT_FALSE(st);
  EXPECT_TRUE(errorIs(st.error(), errWLEDOtherSender));
  EXPECT_EQ(st.error().message(), std::string(errWLEDOtherSender.message()) + " (WLED Notifier from 127.0.0.1)");
}

TEST(WLEDPolicy, VerificationNeedsACapturedSignature) {
  WledEmulator emu(at("127.64.5.4"));
  auto c = NewWLEDClient(emu.base());
  WLEDRestorePoint rp;
  auto st = WLEDVerifyRestored({}, *c, rp);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "restore cannot be verified: no captured signature");
  rp.Orig = WLEDSig(J(R"({"on":false})"));
  st = WLEDVerifyRestored({}, *c, rp);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(),
            "restore not verified, controller differs from the captured state (bri, col0, frz0, on, seg0)");
}

}  // namespace
}  // namespace lw
