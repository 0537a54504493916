#include "wled/wled_profile.h"

#include <gtest/gtest.h>

#include "testing/wled_emulator.h"

namespace lw {
namespace {

using testing::WledEmulator;
using testing::wledEmuAt;

void setLeds(WledEmulator& emu, const std::string& key, json::Value v) {
  emu.editInfo([&](json::Value& info) {
    for (auto& [k, m] : info.members()) {
      if (k != "leds") continue;
      for (auto& [lk, lv] : m.members()) {
        if (lk == key) {
          lv = v;
          return;
        }
      }
      m.add(key, v);
    }
  });
}

void removeLeds(WledEmulator& emu, const std::string& key) {
  emu.editInfo([&](json::Value& info) {
    for (auto& [k, m] : info.members()) {
      if (k != "leds") continue;
      auto& ms = m.members();
      std::erase_if(ms, [&](const json::Member& x) { return x.first == key; });
    }
  });
}

std::string cfgWith(const std::string& ins) {
  return R"({"hw":{"led":{"total":150,"maxpwr":850,"fps":42,"ins":[)" + ins + "]}}}";
}

TEST(WLEDProfile, RgbwStripWithLimiter) {
  auto o = wledEmuAt("127.64.2.1");
  o.leds = 150;
  o.rgbw = true;
  WledEmulator emu(o);
  auto c = NewWLEDClient(emu.base());
  auto p = WLEDBuildProfile({}, *c);
  ASSERT_TRUE(p.has_value()) << p.error().message();
  EXPECT_EQ(p->Host, emu.host());
  EXPECT_EQ(p->MAC, "a0b1c2d3e4f5");
  EXPECT_EQ(p->Count, 150);
  EXPECT_EQ(p->BrightnessCap(), 255);
  EXPECT_EQ(p->DeviceFPS, 42);
  EXPECT_EQ(p->RealtimeFPS, 40);
  EXPECT_EQ(p->UDPPort, emu.udpPort());
  EXPECT_TRUE(p->HasRGB);
  EXPECT_TRUE(p->HasWhite);
  EXPECT_FALSE(p->WhiteOnly);
  EXPECT_TRUE(p->AllPixels);
  ASSERT_EQ(p->Buses.size(), 1u);
  EXPECT_EQ(p->Buses[0].TypeName, "SK6812 RGBW");
  EXPECT_EQ(p->Buses[0].Order, "GRB");
  EXPECT_EQ(p->CapSummary, "RGB + separate white channel, 1 configured output");
  EXPECT_EQ(p->LenClass, "medium");
  EXPECT_TRUE(p->Warnings.empty());
  EXPECT_TRUE(p->Unknown.empty());
  ASSERT_EQ(p->Segs.size(), 1u);
  EXPECT_EQ(p->Effects.size(), 9u);
  // Every request went through the one client, so each waited for the gap.
  const auto reqs = emu.requests();
  ASSERT_EQ(reqs.size(), 6u);
  for (std::size_t i = 1; i < reqs.size(); ++i) EXPECT_GE(reqs[i].start - reqs[i - 1].end, std::chrono::milliseconds(40));
}

TEST(WLEDProfile, LimiterOffCapsBrightness) {
  WledEmulator emu(wledEmuAt("127.64.2.2"));
  setLeds(emu, "maxpwr", json::Value::integer(0));
  auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->BrightnessCap(), 90);
  ASSERT_EQ(p->Warnings.size(), 1u);
  EXPECT_EQ(p->Warnings[0],
            "The controller's current limiter is off. Power supply size is unknown, so brightness is capped "
            "conservatively until you set a supply size on the device.");
}

TEST(WLEDProfile, UnknownCapabilitiesOfASixChannelPwmOutput) {
  WledEmulator emu(wledEmuAt("127.64.2.3"));
  removeLeds(emu, "lc");
  removeLeds(emu, "seglc");
  emu.setDoc("/json/cfg", cfgWith(R"({"start":0,"len":1,"pin":[2,3,4,5,6,7],"order":0,"type":46})"));
  auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_TRUE(p.has_value());
  EXPECT_FALSE(p->HasRGB || p->HasWhite || p->HasCCT);
  EXPECT_FALSE(p->AllPixels);
  EXPECT_EQ(p->Unknown, std::vector<std::string>{"Color capability unavailable; no RGB or white channels assumed."});
  EXPECT_EQ(p->Warnings,
            std::vector<std::string>{"No RGB channels common to all segments; shared themes use brightness-only looks."});
  EXPECT_EQ(p->CapSummary, "no color capability reported, 1 configured output");
}

TEST(WLEDProfile, MixedOutputsWithoutReportedBits) {
  WledEmulator emu(wledEmuAt("127.64.2.4"));
  removeLeds(emu, "lc");
  removeLeds(emu, "seglc");
  emu.setDoc("/json/cfg", cfgWith(R"({"start":0,"len":10,"type":30},{"start":10,"len":10,"type":22},)"
                                  R"({"start":20,"len":0,"type":99})"));
  auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(p->HasRGB);
  EXPECT_FALSE(p->HasWhite);
  EXPECT_EQ(p->AvailableCaps, 3);
  EXPECT_EQ(p->CapSummary, "RGB color, mixed segments; shared looks use common channels, 3 configured outputs");
  EXPECT_EQ(p->Unknown, std::vector<std::string>{"bus type code 99 not in this core's table"});
}

TEST(WLEDProfile, MatrixWhoseConfigurationFails) {
  WledEmulator emu(wledEmuAt("127.64.2.5"));
  json::Value m = json::Value::object();
  m.add("w", json::Value::integer(16));
  m.add("h", json::Value::integer(8));
  setLeds(emu, "matrix", m);
  emu.setFault("/json/cfg", testing::wledEmuAnswer(500, ""));
  auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(p->Matrix);
  EXPECT_TRUE(p->AllPixels);
  EXPECT_EQ(p->Unknown, (std::vector<std::string>{"LED outputs (/json/cfg): wled GET /json/cfg: HTTP 500",
                                                  "Colour order, pin and chip type were not readable, so none is assumed."}));
  EXPECT_EQ(p->Warnings.back(),
            "The controller reports a 2D matrix. Themes use its 1D effects expanded by WLED, not matrix-specific layouts.");
  EXPECT_EQ(p->CapSummary, "RGB color, 2D matrix");
}

TEST(WLEDProfile, ReportedSizesAreCheckedBeforeUse) {
  WledEmulator emu(wledEmuAt("127.64.2.6"));
  setLeds(emu, "count", json::Value::integer(16385));
  auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_FALSE(p.has_value());
  EXPECT_NE(p.error().message().find("16385 LEDs"), std::string::npos);

  setLeds(emu, "count", json::Value::integer(30));
  emu.editState([](json::Value& s) {
    for (auto& [k, v] : s.members()) {
      if (k != "seg") continue;
      for (auto& [sk, sv] : v.items()[0].members()) {
        if (sk == "stop") sv = json::Value::integer(1000000);
        if (sk == "start") sv = json::Value::integer(-5);
      }
    }
  });
  p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->Segs[0].Start, 0);
  EXPECT_EQ(p->Segs[0].Stop, 30);
  emu.setDoc("/json/cfg", cfgWith(R"({"start":0,"len":20000,"type":22})"));
  EXPECT_FALSE(WLEDBuildProfile({}, *NewWLEDClient(emu.base())).has_value());
}

TEST(WLEDProfile, InfoFailureIsTheOnlyError) {
  WledEmulator emu(wledEmuAt("127.64.2.7"));
  emu.setFault("/json/eff", testing::wledEmuAnswer(404, ""));
  auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->Unknown[0], "effects list: wled GET /json/eff: HTTP 404");
  emu.setFault("/json/info", testing::wledEmuAnswer(500, "x"));
  EXPECT_FALSE(WLEDBuildProfile({}, *NewWLEDClient(emu.base())).has_value());
}

TEST(WLEDProfile, RealtimeRate) {
  struct Case {
    int count, busLen, deviceFPS, want;
  } cases[] = {
      {150, 150, 42, 40}, {150, 150, 25, 25}, {150, 150, 8, 40}, {823, 0, 0, 40},  {1000, 0, 0, 33},
      {2000, 0, 0, 16},   {5000, 0, 0, 6},    {10000, 0, 0, 5},  {0, 0, 0, 40},
  };
  for (const auto& c : cases) {
    WLEDProfile p;
    p.Count = c.count;
    if (c.busLen > 0) p.Buses.push_back({22, c.busLen, 0, 0, "", "", false, true});
    p.DeviceFPS = c.deviceFPS;
    EXPECT_EQ(wledRealtimeFPS(p), c.want) << c.count << " " << c.deviceFPS;
  }
}

TEST(WLEDProfile, LookupsByName) {
  WLEDProfile p;
  p.Effects = {"Solid", "RSVD", "Rainbow", "-", "", "Fireworks 2D"};
  p.Palettes = {"Default", "Ocean Breeze", "Forest", "ocean"};
  p.FxData = {"", "!;!;;1,2", "!;!;;2", "!;!", "!;!;!;12", "!;;;2"};
  auto e = p.EffectID({"Rainbow", "Solid"});
  EXPECT_TRUE(e.found);
  EXPECT_EQ(e.id, 2);
  EXPECT_EQ(e.name, "Rainbow");
  EXPECT_FALSE(p.EffectID({" rsvd "}).found);
  EXPECT_FALSE(p.EffectID({""}).found);
  EXPECT_EQ(p.PaletteID({"Ocean"}).id, 3);  // an exact name wins over a containing one
  p.Palettes.pop_back();
  EXPECT_EQ(p.PaletteID({"ocean"}).id, 1);
  EXPECT_EQ(p.PaletteID({""}).id, 0);
  EXPECT_TRUE(p.PaletteID({""}).found);
  EXPECT_FALSE(p.PaletteID({"Lava"}).found);
  struct Case {
    int id;
    bool twoDOnly;
  } cases[] = {{1, false}, {2, true}, {3, false}, {4, false}, {5, true}, {6, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(p.FxIs2DOnly(c.id), c.twoDOnly) << c.id;
  EXPECT_EQ(p.FxMeta(99), "");
}

TEST(WLEDProfile, LengthClass) {
  struct Case {
    int count;
    const char* cls;
  } cases[] = {{59, "short"}, {60, "medium"}, {199, "medium"}, {200, "long"}, {499, "long"}, {500, "huge"}};
  WledEmulator emu(wledEmuAt("127.64.2.8"));
  for (const auto& c : cases) {
    setLeds(emu, "count", json::Value::integer(c.count));
    emu.setDoc("/json/cfg", cfgWith(""));
    auto p = WLEDBuildProfile({}, *NewWLEDClient(emu.base()));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->LenClass, c.cls) << c.count;
  }
}

}  // namespace
}  // namespace lw
