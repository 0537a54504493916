#include "wled/wled_overlay.h"

#include <gtest/gtest.h>

#include "platform/udp.h"
#include "testing/wled_emulator.h"

namespace lw {
namespace {

using json::Value;
using testing::WledEmulator;
using testing::WledEmuOptions;

WledEmuOptions at(const char* address) {
  WledEmuOptions o = testing::wledEmuAt(address);
  o.transition = 0;
  return o;
}

// One DRGB frame of a single LED from a socket on the given local address.
void streamFrom(const std::string& local, const WledEmulator& emu) {
  auto s = net::UdpSocket::bindTo(local, 0);
  ASSERT_TRUE(s.has_value()) << s.error().message();
  const std::vector<std::uint8_t> packet = {2, 2, 10, 20, 30};
  const std::size_t before = emu.datagrams().size();
  ASSERT_TRUE(s->sendTo(packet, emu.address(), emu.udpPort()));
  ASSERT_TRUE(emu.waitDatagrams(before + 1, 2000));
}

void setTop(WledEmulator& emu, const std::string& key, Value v) {
  emu.editState([&](Value& s) {
    for (auto& [k, m] : s.members()) {
      if (k == key) {
        m = v;
        return;
      }
    }
    s.add(key, v);
  });
}

WLEDRestorePoint capture(WledEmulator& emu, WLEDClient& c) {
  auto cap = wledCaptureSession({}, c, true);
  EXPECT_TRUE(cap.has_value());
  EXPECT_TRUE(cap.has_value() && cap->rp.has_value()) << (cap && !cap->refusals.empty() ? cap->refusals[0] : "");
  return cap && cap->rp ? *cap->rp : WLEDRestorePoint{};
}

TEST(WLEDOverlay, CaptureTakesPlaylistAndPresetIdentity) {
  WledEmulator emu(at("127.64.6.1"));
  setTop(emu, "pl", Value::integer(2));
  setTop(emu, "ps", Value::integer(5));
  auto c = NewWLEDClient(emu.base());
  const WLEDRestorePoint rp = capture(emu, *c);
  EXPECT_EQ(rp.Kind, "realtime-overlay-v1");
  EXPECT_EQ(rp.Playlist, 2);
  EXPECT_EQ(rp.Ps, 5);
  EXPECT_EQ(rp.MAC, "a0b1c2d3e4f5");
  EXPECT_TRUE(rp.Top.empty() && rp.Segs.empty() && rp.Expected.empty());
  auto text = wledEncodeRestorePoint(rp);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find(R"("kind":"realtime-overlay-v1","playlist":2,"mac")"), std::string::npos) << *text;

  setTop(emu, "pl", Value::integer(0));
  setTop(emu, "ps", Value::integer(-1));
  text = wledEncodeRestorePoint(capture(emu, *c));
  EXPECT_NE(text->find(R"("kind":"realtime-overlay-v1","mac")"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"("ps":-1)"), std::string::npos) << *text;
}

TEST(WLEDOverlay, CaptureRefusals) {
  WledEmulator emu(at("127.64.6.2"));
  auto c = NewWLEDClient(emu.base());
  ASSERT_TRUE(emu.postState(R"({"nl":{"on":true},"lor":1,"seg":[{"id":0,"frz":true}]})"));
  emu.editState([](Value& s) { std::erase_if(s.members(), [](const json::Member& m) { return m.first == "transition"; }); });
  streamFrom("127.0.0.1", emu);
  auto cap = wledCaptureSession({}, *c, true);
  ASSERT_TRUE(cap.has_value());
  EXPECT_FALSE(cap->rp.has_value());
  EXPECT_EQ(cap->refusals,
            (std::vector<std::string>{
                "the nightlight timer is active", "the controller is receiving realtime data from another source",
                "a live data override is set",
                "the controller did not report its transition time, so a finished change cannot be told apart "
                "from a manual one",
                "segment 0 is frozen and the dashboard will not unfreeze it"}));

  WledEmulator plain(at("127.64.6.3"));
  plain.editState([](Value& s) { std::erase_if(s.members(), [](const json::Member& m) { return m.first == "pl"; }); });
  auto r = wledCaptureSession({}, *NewWLEDClient(plain.base()), true);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "controller did not report its playlist identity");
}

TEST(WLEDOverlay, OnlyOurOwnStreamMayKeepTheControllerLive) {
  WledEmulator emu(at("127.64.6.4"));
  auto c = NewWLEDClient(emu.base());
  WLEDRestorePoint rp = capture(emu, *c);
  streamFrom("127.0.0.1", emu);
  auto st = wledCheckSession({}, *c, rp);  // live before any local address was recorded
  ASSERT_FALSE(st);
  EXPECT_TRUE(errorIs(st.error(), errWLEDOtherSender));
  rp.LocalIP = "127.0.0.1";
  EXPECT_TRUE(wledCheckSession({}, *c, rp));
  rp.LocalIP = "::ffff:127.0.0.1";
  EXPECT_TRUE(wledCheckSession({}, *c, rp));
  rp.LocalIP = "127.0.0.1";
  streamFrom("127.0.0.2", emu);
  st = wledCheckSession({}, *c, rp);
  ASSERT_FALSE(st);
  EXPECT_TRUE(errorIs(st.error(), errWLEDOtherSender));
  emu.clearRequests();
  EXPECT_FALSE(wledRestoreSession({}, *c, rp));
  for (const auto& r : emu.requests()) EXPECT_NE(r.method, "POST");
}

TEST(WLEDOverlay, PlaylistMayAdvanceButNotChange) {
  WledEmulator emu(at("127.64.6.5"));
  setTop(emu, "pl", Value::integer(1));
  setTop(emu, "ps", Value::integer(4));
  auto c = NewWLEDClient(emu.base());
  const WLEDRestorePoint rp = capture(emu, *c);
  emu.advancePlaylist();
  EXPECT_TRUE(wledCheckSession({}, *c, rp));
  setTop(emu, "pl", Value::integer(3));
  auto st = wledCheckSession({}, *c, rp);
  ASSERT_FALSE(st);
  EXPECT_TRUE(errorIs(st.error(), errWLEDChangedElsewhere));
  EXPECT_EQ(st.error().message(),
            std::string(errWLEDChangedElsewhere.message()) + " (controller program changed; no restart or restore sent)");
}

TEST(WLEDOverlay, WithoutAPlaylistAnyEffectChangeFails) {
  WledEmulator emu(at("127.64.6.6"));
  auto c = NewWLEDClient(emu.base());
  const WLEDRestorePoint rp = capture(emu, *c);
  ASSERT_TRUE(emu.postState(R"({"seg":[{"id":0,"fx":8}]})"));
  auto st = wledCheckSession({}, *c, rp);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), errWLEDChangedElsewhere.message());
}

TEST(WLEDOverlay, HandBackPostsOnlyLiveOff) {
  WledEmulator emu(at("127.64.6.7"));
  auto c = NewWLEDClient(emu.base());
  WLEDRestorePoint rp = capture(emu, *c);
  rp.LocalIP = "127.0.0.1";
  c->setGuard(wledSessionGuard(rp));
  streamFrom("127.0.0.1", emu);
  emu.clearRequests();
  ASSERT_TRUE(wledRestoreSession({}, *c, rp));
  std::vector<std::string> posts;
  for (const auto& r : emu.requests()) {
    if (r.method == "POST") posts.push_back(r.path + " " + r.body);
  }
  EXPECT_EQ(posts, std::vector<std::string>{R"(/json/state {"live":false})"});
  EXPECT_FALSE(emu.live());

  streamFrom("127.0.0.1", emu);
  emu.setStayLive(true);
  auto st = wledRestoreSession({}, *c, rp);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "controller still reports realtime mode; handback unverified");
}

TEST(WLEDOverlay, GuardLetsOnlyLiveOffThrough) {
  WLEDRestorePoint rp;
  rp.Kind = "realtime-overlay-v1";
  const auto guard = wledSessionGuard(rp);
  EXPECT_TRUE(guard(json::parse(R"({"live":false})").value()));
  for (const char* body : {R"({"live":false,"on":true})", R"({"on":false})", R"({"live":true})", "{}"}) {
    const Status st = guard(json::parse(body).value());
    ASSERT_FALSE(st) << body;
    EXPECT_EQ(st.error().message(), "realtime overlay must not change controller effects, presets or configuration");
  }
  rp.Kind = "Realtime-overlay-v1";  // the kind is compared exactly
  EXPECT_TRUE(wledSessionGuard(rp)(json::parse(R"({"on":false})").value()));
}

}  // namespace
}  // namespace lw
