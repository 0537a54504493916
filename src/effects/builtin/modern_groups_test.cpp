// Rules of the third to fifth groups that hold over a whole surface: fixed floor colours, audio, room outlines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "effects/core/audio_reactive.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

constexpr double kAspect = 16.0 / 9;

rgb px(std::string_view id, double u, double v, double t, double inten, const fxCtx& ctx, rgb c1 = {0.8f, 0.6f, 0.4f},
       rgb c2 = {0.2f, 0.3f, 0.9f}) {
  fxClaim c = fxModern3(id, u, v, t, c1, c2, 1, inten, kAspect, {}, &ctx);
  EXPECT_TRUE(c.ok) << id;
  return c.c;
}

// The set of distinct colours an effect paints over a coarse grid.
std::set<std::tuple<float, float, float>> colours(std::string_view id, double t, double inten, const fxCtx& ctx) {
  std::set<std::tuple<float, float, float>> out;
  for (int j = 0; j < 45; ++j) {
    for (int i = 0; i < 80; ++i) {
      rgb c = px(id, (i + 0.5) / 80, (j + 0.5) / 45, t, inten, ctx);
      out.insert({c.r, c.g, c.b});
    }
  }
  return out;
}

std::tuple<float, float, float> tup(rgb c) { return {c.r, c.g, c.b}; }

TEST(ModernGroups, UnknownIdsPassThroughTheLinks) {
  fxCtx ctx;
  for (const char* id : {"m-lavx", "m-Lava", "m-rainy", "m-wispz", "m-crowz", "m-skullz", "m-lanternz", "m-snowflakez"}) {
    fxClaim c = fxModern3(id, 0.5, 0.5, 1, rgb{1, 1, 1}, rgb{}, 1, 1, 1, {}, &ctx);
    EXPECT_FALSE(c.ok) << id;
    EXPECT_EQ(c.c, (rgb{})) << id;
  }
}

TEST(ModernGroups, NoIntensityLeavesOnlyTheFixedFloors) {
  const fxCtx ctx;
  const rgb black{};
  struct Case {
    const char* id;
    std::vector<rgb> allowed;
  };
  const Case cases[] = {
      {"m-lava", {black}}, {"m-rain", {black}}, {"m-kaleido", {black}}, {"m-ripples", {black}},
      {"m-caustics", {black}}, {"m-neongrid", {black}}, {"m-starfield", {black}},
      {"m-matrix", {black, tone(0, 0.01, 0)}},
      {"m-leaves", {black, tone(0.01, 0.006, 0)}},
      {"m-pumpkins", {black, tone(0.01, 0.005, 0.015)}},
      {"m-skulls", {black, tone(0.005, 0.005, 0.01)}},
      {"m-eyeblink", {black, tone(0.005, 0.005, 0.01)}},
      {"m-fireflies", {tone(0.004, 0.008, 0.012)}},
      {"m-snowflakes", {tone(0, 0.01, 0.03)}},
      {"m-fireworks", {tone(0.003, 0.003, 0.01)}},
      {"m-wisps", {black}}, {"m-crows", {black}}, {"m-tombstones", {black}},
  };
  for (const Case& c : cases) {
    std::set<std::tuple<float, float, float>> allowed;
    for (rgb a : c.allowed) allowed.insert(tup(a));
    for (double t : {0.5, 7.0}) {
      auto got = colours(c.id, t, 0, ctx);
      for (auto g : got) EXPECT_TRUE(allowed.count(g)) << c.id << " t=" << t;
      if (c.allowed.size() == 2) {
        EXPECT_TRUE(got.count(tup(c.allowed[1])) || t != 0.5) << c.id << ": the floor colour never shows";
      }
    }
  }
}

TEST(ModernGroups, AudioMultiplier) {
  fxCtx quiet, loud;
  loud.Audio.Level = loud.Audio.Bass = loud.Audio.Mid = loud.Audio.High = loud.Audio.BeatPulse = 1;
  loud.Audio.HasAudio = true;
  // The third group ignores the microphone multiplier without live audio; the fourth and fifth do not.
  audioReactiveMul.store(1);
  auto lava1 = colours("m-lava", 2, 1, quiet), candles1 = colours("m-candles", 2, 1, quiet);
  auto lavaLoud = colours("m-lava", 2, 1, loud);
  audioReactiveMul.store(2);
  auto lava2 = colours("m-lava", 2, 1, quiet), candles2 = colours("m-candles", 2, 1, quiet);
  audioReactiveMul.store(1);
  EXPECT_EQ(lava1, lava2);
  EXPECT_NE(lava1, lavaLoud);
  EXPECT_NE(candles1, candles2);
}

TEST(ModernGroups, LavaRedAndGreenIgnoreTheSecondColour) {
  fxCtx ctx;
  for (double v : {0.2, 0.5, 0.8}) {
    rgb a = px("m-lava", 0.4, v, 3, 1, ctx, {0.8f, 0.6f, 0.4f}, {}),
        b = px("m-lava", 0.4, v, 3, 1, ctx, {0.8f, 0.6f, 0.4f}, {1, 1, 1});
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
  }
}

fxOutline box(const char* kind, double x0, double v0, double x1, double v1) {
  fxOutline o;
  o.Kind = kind;
  o.X0 = x0, o.V0 = v0, o.X1 = x1, o.V1 = v1;
  return o;
}

TEST(ModernGroups, OutlineChoice) {
  const std::vector<fxOutline> door{box("door", 0.1, 0.2, 0.3, 0.9)}, wall{box("wall", 0.1, 0.2, 0.3, 0.9)},
      doorThenWindow{box("door", 0.1, 0.2, 0.3, 0.9), box("window", 0.6, 0.1, 0.9, 0.4)},
      wallThenWindow{box("wall", 0.1, 0.2, 0.3, 0.9), box("window", 0.6, 0.1, 0.9, 0.4)},
      window{box("window", 0.6, 0.1, 0.9, 0.4)};
  auto with = [](const std::vector<fxOutline>& l) {
    fxCtx c;
    c.Layout = l;
    return c;
  };
  const fxCtx none;
  // The first matching outline wins; with no match the first outline is used.
  for (const char* id : {"m-stained", "m-ghostpop"}) {
    EXPECT_EQ(colours(id, 1, 1, with(doorThenWindow)), colours(id, 1, 1, with(door))) << id;
    EXPECT_EQ(colours(id, 1, 1, with(wall)), colours(id, 1, 1, with(door))) << id;
    EXPECT_EQ(colours(id, 1, 1, with(wallThenWindow)), colours(id, 1, 1, with(window))) << id;
    EXPECT_NE(colours(id, 1, 1, with(door)), colours(id, 1, 1, none)) << id;
  }
  // The ghost shows for 3 of every 12 units of time: later only the fog, wherever the door is.
  EXPECT_EQ(colours("m-ghostpop", 5, 1, with(door)), colours("m-ghostpop", 5, 1, none));
  // Fireflies gather only around a lamp or screen; other outlines leave them alone.
  EXPECT_EQ(colours("m-fireflies", 1, 1, with(wall)), colours("m-fireflies", 1, 1, none));
  EXPECT_NE(colours("m-fireflies", 1, 1, with(std::vector<fxOutline>{box("lamp", 0.5, 0.5, 0.9, 0.9)})),
            colours("m-fireflies", 1, 1, none));
}

TEST(ModernGroups, JewelAutumn) {
  struct Case {
    double p, r;
  };
  for (Case c : {Case{0.3, 0.85}, Case{0.9, 0.55}, Case{-0.1, 1}, Case{-0.3, 0.55}, Case{0.6, 1}}) {
    EXPECT_EQ(jewelAutumn(c.p).r, c.r) << c.p;
  }
  EXPECT_EQ(jewelAutumn(0.6).g, 0.75);  // yellow
}

TEST(ModernGroups, EyeblinkFollowsAKnownTempo) {
  const fxCtx ctx;
  auto brightest = [&](double t) {
    float m = 0;
    for (int j = 0; j < 90; ++j) {
      for (int i = 0; i < 160; ++i) m = std::max(m, px("m-eyeblink", (i + 0.5) / 160, (j + 0.5) / 90, t, 1, ctx).r);
    }
    return m;
  };
  audioBPMReset();
  // Without a tempo the eyes open on their own clock at some time.
  float open = 0;
  for (double t : {0.01, 2.01, 4.01, 6.01}) open = std::max(open, brightest(t));
  EXPECT_GT(open, 0.2f);
  publishBPM(120);
  // At 120 beats a minute every eye is shut for the first 0.025 of each half unit of time.
  for (double t : {0.01, 2.01, 4.01, 6.01}) EXPECT_LT(brightest(t), 0.2f) << t;
  audioBPMReset();
}

}  // namespace
}  // namespace lw
