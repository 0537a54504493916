#include "audio/showaudio/show_audio_select.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace lw {
namespace {

using std::chrono::milliseconds;

TEST(ShowAudioFamily, DominantFamilyByCountThenName) {
  struct Case {
    std::vector<std::string> ids;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{"m-nothing", "phys:other"}, ""},
      {{"m-fog", "m-web"}, "ghost"},
      {{"m-web", "m-bats", "m-fog"}, "playful"},
      {{"m-fog", "m-web", "m-web"}, "playful"},  // every occurrence counts
      {{"demo-showcase-room-7", "m-fog"}, "ghost"},
      {{"demo-showcase-room-7"}, "showcase"},
      {{"m-ghostpop"}, "playful"},
      {{"m-mansion-seance"}, "magic"},
      {{"m-mansion-table"}, "gentle"},
      {{"m-mansion-clock"}, "mansion"},
      {{"phys:bugsim"}, "bugsim"},
      {{"M-fog"}, ""},
      {{"m-fog "}, ""},
      {{"m-fo"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(showAudioFamily(c.ids), c.want) << ::testing::PrintToString(c.ids);
}

TEST(ShowAudioLimit, CeilingAndRounding) {
  EXPECT_EQ(showAudioLimit(1.0), 21299);
  EXPECT_EQ(showAudioLimit(-1.0), -21299);
  EXPECT_EQ(showAudioLimit(0.5), 16384);
  EXPECT_EQ(showAudioLimit(-0.5), -16384);
  EXPECT_EQ(showAudioLimit(std::nan("")), 0);
  EXPECT_EQ(showAudioLimit(std::numeric_limits<double>::infinity()), 0);
}

showAudioPCM pcm(int frames, int loopStart, int loopEnd) {
  showAudioPCM p;
  p.ID = "ghost";
  for (int i = 0; i < frames; ++i) {
    p.Samples.push_back(static_cast<std::int16_t>(i));
    p.Samples.push_back(static_cast<std::int16_t>(-i));
  }
  p.LoopStart = loopStart;
  p.LoopEnd = loopEnd;
  return p;
}

TEST(ShowAudioPCM, ValidateRefusesEveryBadField) {
  EXPECT_TRUE(pcm(10, 0, 10).validate());
  std::vector<showAudioPCM> bad(8, pcm(10, 0, 10));
  bad[0].ID = "";
  bad[1].ID = "ghost/arrive";
  bad[2].ID = "a\\b";
  bad[3].Rate = 48000;
  bad[4].Samples.push_back(1);
  bad[5].LoopEnd = 11;
  bad[6].LoopStart = 10;
  bad[7].LoopStart = -1;
  for (const auto& p : bad) {
    auto st = p.validate();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "invalid reviewed audio PCM/loop");
    EXPECT_EQ(p.sample(0, 0), std::make_pair(0.0, 0.0));
  }
}

TEST(ShowAudioPCM, SampleFollowsTheShowClockInsideTheLoop) {
  const auto p = pcm(100, 10, 60);  // L = 50
  EXPECT_EQ(p.sample(0, 0).first, 10 / 32768.0);
  EXPECT_EQ(p.sample(0, 50).first, 10 / 32768.0);
  EXPECT_EQ(p.sample(0, -1).first, 59 / 32768.0);
  EXPECT_EQ(p.sample(0, 3).second, -13 / 32768.0);
  EXPECT_EQ(p.sample(1.0, 0).first, (10 + 44100 % 50) / 32768.0);
  EXPECT_EQ(p.sample(-0.1, 0).first, 0.0);
  EXPECT_EQ(p.sample(std::nan(""), 0).first, 0.0);
}

// A fresh ghost frame painted at t0 with sound enabled at half volume.
struct SelectState {
  ShowAudioTime t0 = ShowAudioTime{} + std::chrono::hours(1);
  showAudioSettings s{.Enabled = true, .Volume = 0.5};
  showAudioReceipt r;
  SelectState() {
    r.Epoch = "scene-1";
    r.Sequence = 3;
    r.PaintedAt = t0;
    r.SceneSeconds = 2;
    r.FX = {"m-fog"};
  }
  showAudioSelection at(milliseconds age) const { return showAudioSelect(s, t0 + age, r); }
};
struct ShowAudioSelect : ::testing::Test, SelectState {};

TEST_F(ShowAudioSelect, OnSelectionCarriesReceiptAndGain) {
  auto sel = at(milliseconds(250));
  ASSERT_FALSE(sel.Off) << sel.Reason;
  EXPECT_EQ(sel.Family, "ghost");
  EXPECT_EQ(sel.Epoch, "scene-1");
  EXPECT_EQ(sel.SceneSeconds, 2);
  EXPECT_EQ(sel.PaintedAt, t0);
  EXPECT_DOUBLE_EQ(sel.Gain, 0.14);
  s.Volume = 1.5;
  EXPECT_DOUBLE_EQ(at(milliseconds(0)).Gain, 0.28);
  s.Volume = -1;
  EXPECT_EQ(at(milliseconds(0)).Gain, 0);
  s.Volume = 0.5;
  r.VoiceActive = true;
  EXPECT_NEAR(at(milliseconds(0)).Gain, 0.0308, 1e-12);
}

TEST_F(ShowAudioSelect, RefusalsInRuleOrder) {
  struct Case {
    const char* name;
    std::function<void(SelectState&)> change;
    std::string reason;
  } cases[] = {
      {"muted", [](auto& f) { f.s.Muted = true; }, "sound disabled"},
      {"all off", [](auto& f) { f.s.Enabled = false; }, "sound disabled"},
      {"demo switch, ghost frame", [](auto& f) { f.s = {.DemoEnabled = true, .DemoVolume = 1}; }, "sound disabled"},
      {"paint too old", [](auto& f) { f.r.PaintedAt -= milliseconds(251); }, "fresh projector paint unavailable"},
      {"paint in the future", [](auto& f) { f.r.PaintedAt += milliseconds(1); }, "fresh projector paint unavailable"},
      {"no epoch", [](auto& f) { f.r.Epoch.clear(); }, "fresh projector paint unavailable"},
      {"sequence 0", [](auto& f) { f.r.Sequence = 0; }, "fresh projector paint unavailable"},
      {"never painted", [](auto& f) { f.r.PaintedAt = {}; }, "fresh projector paint unavailable"},
      {"dark with played effects",
       [](auto& f) {
         f.r.SafetyDark = true;
         f.r.PlayedFX = {"m-fog"};
       },
       "show paused or output unavailable"},
      {"export", [](auto& f) { f.r.Export = true; }, "show paused or output unavailable"},
      {"NaN clock", [](auto& f) { f.r.SceneSeconds = std::nan(""); }, "invalid show clock"},
      {"negative clock", [](auto& f) { f.r.SceneSeconds = -0.5; }, "invalid show clock"},
      {"showcase without demo", [](auto& f) { f.r.FX = {"demo-showcase-room-1"}; }, "showcase audio not admitted"},
      {"no family", [](auto& f) { f.r.FX = {"m-unknown"}; }, "no reviewed audio match"},
      {"no effects", [](auto& f) { f.r.FX.clear(); }, "no reviewed audio match"},
      {"NaN volume", [](auto& f) { f.s.Volume = std::nan(""); }, "invalid volume"},
  };
  for (const auto& c : cases) {
    SelectState f;
    c.change(f);
    auto sel = f.at(milliseconds(0));
    EXPECT_TRUE(sel.Off) << c.name;
    EXPECT_EQ(sel.Reason, c.reason) << c.name;
    EXPECT_TRUE(sel.Epoch.empty() && sel.Family.empty() && sel.Gain == 0 && !sel.Demo) << c.name;
  }
}

TEST_F(ShowAudioSelect, ShowcasePlaysAtDemoVolumeOnlyWhenAdmitted) {
  s = {.DemoEnabled = true, .DemoVolume = 1, .Volume = 0};
  r.FX = {"demo-showcase-room-3"};
  auto demo = std::make_shared<demoRoomAudio>();
  r.Demo = demo;
  EXPECT_EQ(at(milliseconds(0)).Reason, "showcase audio not admitted");
  demo->ready = true;
  auto sel = at(milliseconds(0));
  ASSERT_FALSE(sel.Off) << sel.Reason;
  EXPECT_EQ(sel.Family, "showcase");
  EXPECT_DOUBLE_EQ(sel.Gain, 0.28);
  EXPECT_EQ(sel.Demo, r.Demo);
}

}  // namespace
}  // namespace lw
