#include "wled/wled_types.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(WLEDTypes, TypeTableAndOrderNames) {
  struct Case {
    int id;
    const char* name;
    int channels;
    bool digital, perPixel, known;
  } cases[] = {
      {22, "WS281x RGB (WS2812/WS2811 class)", 3, true, true, true},
      {30, "SK6812 RGBW", 4, true, true, true},
      {40, "On/off relay", 0, false, false, true},
      {46, "PWM 6ch RGB+A+WW+CW", 6, false, false, true},
      {66, "HUB75 matrix", 3, true, true, true},
      {88, "Network DDP RGBW", 4, false, false, true},
      {20, "unknown type", 3, false, false, false},
      {72, "unknown type", 3, false, false, false},
  };
  for (const auto& c : cases) {
    const auto t = WLEDTypeInfo(c.id);
    EXPECT_EQ(t.name, c.name) << c.id;
    EXPECT_EQ(t.channels, c.channels) << c.id;
    EXPECT_EQ(t.digital, c.digital) << c.id;
    EXPECT_EQ(t.perPixel, c.perPixel) << c.id;
    EXPECT_EQ(t.known, c.known) << c.id;
  }
  EXPECT_EQ(wledOrderName(0), "GRB");
  EXPECT_EQ(wledOrderName(5), "GBR");
  EXPECT_EQ(wledOrderName(6), "?");
  EXPECT_EQ(wledOrderName(16), "GRB");
  EXPECT_EQ(wledNorm("  Ocean Breeze\t"), "ocean breeze");
}

TEST(WLEDTypes, InfoTellsAbsentLightCapabilityFromZero) {
  struct Case {
    const char* json;
    bool ok;
    bool lcPresent;
    int lc;
  } cases[] = {
      {R"({"ver":"0.14.4","leds":{"lc":null}})", true, false, 0},
      {R"({"ver":"0.14.4","leds":{"lc":0}})", true, true, 0},
      {R"({"ver":"0.14.4","leds":{"count":3}})", true, false, 0},
      {R"({"ver":"0.14.4","leds":{"LC":3}})", true, true, 3},
      {R"({"ver":"0.14.4","leds":"many"})", false, false, 0},
      {R"({"ver":"0.14.4","leds":{"count":"3"}})", false, false, 0},
      {R"({"ver":"0.14.4",)", false, false, 0},
  };
  for (const auto& c : cases) {
    WLEDInfo info;
    info.Name = "before";
    const Status st = wledReadInfo(c.json, info);
    EXPECT_EQ(st.has_value(), c.ok) << c.json;
    if (!c.ok) {
      EXPECT_EQ(info.Name, "before") << "a failed reading leaves the record as it was: " << c.json;
      continue;
    }
    EXPECT_EQ(info.Leds.LCPresent, c.lcPresent) << c.json;
    EXPECT_EQ(info.Leds.LC, c.lc) << c.json;
  }
}

TEST(WLEDTypes, CfgReadsOnlyTheLedOutputs) {
  WLEDCfg cfg;
  ASSERT_TRUE(wledJSON(R"({"hw":{"led":{"total":150,"maxpwr":850,"fps":42,"ins":[)"
                       R"({"start":0,"len":150,"pin":[2],"order":1,"rev":true,"skip":1,"type":30,"ledma":55}]}},)"
                       R"("nw":{"ins":[{"ssid":"x"}]}})",
                       cfg));
  EXPECT_EQ(cfg.Total, 150);
  ASSERT_EQ(cfg.Ins.size(), 1u);
  EXPECT_EQ(cfg.Ins[0].Type, 30);
  EXPECT_EQ(cfg.Ins[0].Order, 1);
  EXPECT_TRUE(cfg.Ins[0].Rev);
  EXPECT_EQ(cfg.Ins[0].MaLed, 55);
}

}  // namespace
}  // namespace lw
