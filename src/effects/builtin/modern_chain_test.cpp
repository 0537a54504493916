// The front's routing and fallback order against recording fake families, and the first group's effects.
#include "effects/builtin/modern_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/builtin/modern_lightning.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

std::vector<std::string> gAsked;
std::string gAccept;  // the family that answers handled ("" none)

template <int N>
fxClaim liveFake(std::string_view id, fxClock, double, double, double, rgb, rgb, double, double, double,
                 const fxCtx&) {
  static const char* const names[] = {"zovo", "mansion", "relicrun", "extreme", "scenes", "parkland", "camlab"};
  gAsked.push_back(std::string(names[N]) + ":" + std::string(id));
  if (gAccept == names[N]) return {rgb{0.25f, 0.5f, 0.75f}, true};
  return {};
}

class ModernFront : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFam_ = fxFamilyRegistry();
    savedN_ = modernNeighbourRegistry();
    fxFamilies& f = fxFamilyRegistry();
    f.fxZovoPixelLive = liveFake<0>;
    f.fxMansionPixelLive = liveFake<1>;
    f.fxRelicrunPixelLive = liveFake<2>;
    f.fxParklandPixelLive = liveFake<5>;
    modernNeighbours& n = modernNeighbourRegistry();
    n.fxExtremePixelLive = liveFake<3>;
    n.fxScenesPixelLive = liveFake<4>;
    n.fxCamlabPixelLive = liveFake<6>;
    gAsked.clear();
    gAccept.clear();
  }
  void TearDown() override {
    fxFamilyRegistry() = savedFam_;
    modernNeighbourRegistry() = savedN_;
  }
  fxClaim ask(std::string_view id) {
    return fxModernLive(id, {}, 0.3, 0.6, 1.5, rgb{1, 0.5f, 0.2f}, rgb{}, 1, 1, 16.0 / 9, ctx_);
  }
  fxCtx ctx_;
  fxFamilies savedFam_;
  modernNeighbours savedN_;
};

TEST_F(ModernFront, RoutedIdsReachOnlyTheirDestination) {
  struct Case {
    const char* id;
    const char* accept;
    bool ok;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"m-ext-constellation", "extreme", true, {"extreme:m-ext-constellation"}},
      {"m-ext-fog", "extreme", true, {"extreme:m-ext-fog"}},
      // A routed id whose destination declines stays declined: no fallback.
      {"m-ext-fog", "", false, {"extreme:m-ext-fog"}},
      {"m-sc-halo", "zovo", false, {"scenes:m-sc-halo"}},
      {"m-cam-panel", "camlab", true, {"camlab:m-cam-panel"}},
      {"m-fire", "zovo", true, {}},
      {"m-smartframe-gold", "zovo", true, {}},
      {"m-vu", "zovo", true, {}},
  };
  for (const Case& c : cases) {
    gAsked.clear();
    gAccept = c.accept;
    EXPECT_EQ(ask(c.id).ok, c.ok) << c.id;
    EXPECT_EQ(gAsked, c.asked) << c.id;
  }
}

TEST_F(ModernFront, UnlistedIdsTakeTheFallbackInOrder) {
  const std::vector<std::string> all = {"zovo:", "mansion:", "relicrun:", "extreme:", "scenes:", "parkland:",
                                        "camlab:"};
  for (const char* id : {"", "M-fire", "m-fire ", " m-fire", "m2-nothing", "m-smartframe-pink", "m-nothing"}) {
    gAsked.clear();
    fxClaim c = ask(id);
    EXPECT_FALSE(c.ok) << id;
    EXPECT_EQ(c.c, (rgb{})) << id;
    ASSERT_EQ(gAsked.size(), all.size()) << id;
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(gAsked[i], all[i] + id);
  }
  gAsked.clear();
  gAccept = "relicrun";
  fxClaim c = ask("relic-thing");
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.c, (rgb{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(gAsked.size(), 3u);  // the search ends at the first handled answer
}

TEST_F(ModernFront, AskingTwiceGivesTheSameAnswer) {
  for (const char* id : {"m-fire", "m-bats", "m-lightning", "m-web"}) {
    fxClaim a = ask(id), b = ask(id);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.c, b.c) << id;
  }
}

TEST_F(ModernFront, CodedFormEqualsTheIdForm) {
  // The router resolves an id once per frame and paints by code; both forms must agree, also on ids the
  // table does not hold and on a code this library never made.
  for (const char* id : {"m-fire", "m-lava", "m-wisps", "m-crows", "m-vu", "m2-aurora", "m-ext-fog", "m-bats",
                         "relic-thing", "", "m-nothing", "m-smartframe-pink"}) {
    for (const char* accept : {"", "zovo", "extreme"}) {
      gAccept = accept;
      gAsked.clear();
      fxClaim a = ask(id);
      auto askedA = gAsked;
      gAsked.clear();
      fxClaim b = fxModernLiveCoded(modernRouteCode(id), id, {}, 0.3, 0.6, 1.5, rgb{1, 0.5f, 0.2f}, rgb{}, 1, 1,
                                    16.0 / 9, ctx_);
      EXPECT_EQ(a.ok, b.ok) << id;
      EXPECT_EQ(a.c, b.c) << id;
      EXPECT_EQ(askedA, gAsked) << id;
    }
  }
  EXPECT_EQ(fxModernLiveCoded(0xFFFFFFFFu, "m-fire", {}, 0.3, 0.6, 1.5, rgb{1, 1, 1}, rgb{}, 1, 1, 1, ctx_).c,
            fxModernLive("m-fire", {}, 0.3, 0.6, 1.5, rgb{1, 1, 1}, rgb{}, 1, 1, 1, ctx_).c);
}

// The whole routing table, written out independently of the library's own lists: every id reaches exactly
// its destination, and the three families routed directly are asked alone.
TEST_F(ModernFront, EveryRoutedIdReachesItsDestination) {
  struct Row {
    modernDest dest;
    std::vector<const char*> ids;
  };
  const Row rows[] = {
      {modernDest::Link1,
       {"m-bats", "m-blood", "m-doortrim", "m-edgerun", "m-embers", "m-eyes", "m-face", "m-fire", "m-fog",
        "m-frame", "m-ghosts", "m-lightning", "m-mirrorframe", "m-moonlight", "m-parallax", "m-portal",
        "m-reflect", "m-scanintro", "m-smartframe", "m-smartframe-black", "m-smartframe-calm",
        "m-smartframe-gold", "m-smartframe-holly", "m-smartframe-neon", "m-smartframe-vines",
        "m-smartframe-white", "m-smartframe-wood", "m-spectral", "m-tvbezel", "m-web", "m-windowsash",
        "m-witch"}},
      {modernDest::Link3,
       {"m-caustics", "m-kaleido", "m-lava", "m-matrix", "m-neongrid", "m-rain", "m-ripples", "m-starfield"}},
      {modernDest::Link4,
       {"m-bubbles", "m-candles", "m-ghostpop", "m-leaves", "m-pumpkins", "m-spiders", "m-stained", "m-wisps"}},
      {modernDest::Link5,
       {"m-crows", "m-eyeblink", "m-fireflies", "m-fireworks", "m-heartbeat", "m-lanterns", "m-moonbats",
        "m-skulls", "m-snowflakes", "m-tombstones"}},
      {modernDest::Link6, {"m-depth", "m-ink"}},
      {modernDest::Link7,
       {"m-blizzard", "m-circuit", "m-clock", "m-confetti", "m-droplets", "m-equalizer", "m-fireplace", "m-frost",
        "m-garland", "m-glitch", "m-grain", "m-honeycomb", "m-inkdrop", "m-lasergrid", "m-meteor", "m-oldfilm",
        "m-ornaments", "m-radar", "m-smoke", "m-sonar", "m-sparkler", "m-spotlight", "m-tunnel", "m-vhs", "m-vu",
        "m-wormhole"}},
      {modernDest::M8Live,
       {"m2-aurora", "m2-bioluminescence", "m2-biomechanic", "m2-caustics", "m2-crystalline", "m2-deepspace",
        "m2-fluidmetal", "m2-frostedglass", "m2-godray", "m2-holographic", "m2-inkmarble", "m2-lavafloor",
        "m2-neonrain", "m2-noctiluca", "m2-phosphene", "m2-quantumfield", "m2-solarsurface", "m2-volumetricfog",
        "m2-vortex"}},
      {modernDest::Extreme,
       {"m-ext-anaglyph", "m-ext-aquarium", "m-ext-arcade", "m-ext-audio", "m-ext-batons", "m-ext-breathe",
        "m-ext-chroma", "m-ext-cloth", "m-ext-constellation", "m-ext-coral", "m-ext-corner", "m-ext-depth",
        "m-ext-echo", "m-ext-ecosystem", "m-ext-escape", "m-ext-film", "m-ext-fire", "m-ext-flock", "m-ext-fluid",
        "m-ext-fog", "m-ext-gaze", "m-ext-glacier", "m-ext-gravity", "m-ext-holo", "m-ext-laser", "m-ext-lava",
        "m-ext-lens", "m-ext-memory", "m-ext-mirror", "m-ext-monster", "m-ext-morph", "m-ext-mycelium",
        "m-ext-neon", "m-ext-omote", "m-ext-pendulum", "m-ext-portals", "m-ext-pose", "m-ext-prism",
        "m-ext-quantum", "m-ext-rays", "m-ext-segment", "m-ext-snow", "m-ext-sonar", "m-ext-spirits",
        "m-ext-stepout", "m-ext-swarm", "m-ext-sweep", "m-ext-teleport", "m-ext-theatre", "m-ext-time",
        "m-ext-weather", "m-ext-whack"}},
      {modernDest::Scenes,
       {"m-sc-anamorph", "m-sc-chain", "m-sc-contour", "m-sc-diorama", "m-sc-fall", "m-sc-fold", "m-sc-gallery",
        "m-sc-glass", "m-sc-grain", "m-sc-halo", "m-sc-ink", "m-sc-letters", "m-sc-mandala", "m-sc-tiles",
        "m-sc-trail"}},
      {modernDest::Camlab,
       {"m-cam-charuco", "m-cam-collapse", "m-cam-dance", "m-cam-facademorph", "m-cam-gallery", "m-cam-graycode",
        "m-cam-halloween", "m-cam-paintwall", "m-cam-panel", "m-cam-singleshot", "m-cam-warpmesh",
        "m-cam-windows"}},
  };
  std::size_t total = 0;
  for (const Row& row : rows) {
    for (const char* id : row.ids) {
      ++total;
      EXPECT_EQ(modernRouteOf(id).dest, row.dest) << id;
      // Every family spy accepts: only a directly routed family may be asked, and only it.
      for (const char* accept : {"zovo", "extreme", "scenes", "camlab"}) {
        gAccept = accept;
        gAsked.clear();
        fxClaim c = ask(id);
        std::vector<std::string> want;
        if (row.dest == modernDest::Extreme) want = {"extreme:" + std::string(id)};
        if (row.dest == modernDest::Scenes) want = {"scenes:" + std::string(id)};
        if (row.dest == modernDest::Camlab) want = {"camlab:" + std::string(id)};
        EXPECT_EQ(gAsked, want) << id;
        if (!want.empty()) EXPECT_EQ(c.ok, want[0].starts_with(accept)) << id;
      }
      // Only the exact id routes: a trailing space takes the fallback.
      EXPECT_EQ(modernRouteOf(std::string(id) + " ").dest, modernDest::Fallback) << id;
    }
  }
  EXPECT_EQ(total, 184u);
}

// The first group's own rules.
rgb paint(std::string_view id, double u, double v, double t, rgb c1, double inten, const fxCtx* ctx = nullptr,
          double scale = 1, double aspect = 16.0 / 9) {
  fxClaim c = fxModern(id, u, v, t, c1, rgb{}, scale, inten, aspect, {}, ctx);
  EXPECT_TRUE(c.ok) << id;
  return c.c;
}

TEST(ModernGroup1, EdgeCases) {
  const rgb white{1, 1, 1}, black{};
  for (double u : {0.1, 0.5, 0.9}) {
    for (double v : {0.2, 0.5, 0.8}) {
      // Portal ignores the intensity; fog with a black colour or no intensity is black.
      EXPECT_EQ(paint("m-portal", u, v, 2, white, 0.3), paint("m-portal", u, v, 2, white, 2));
      EXPECT_EQ(paint("m-fog", u, v, 2, black, 1), black);
      EXPECT_EQ(paint("m-fog", u, v, 2, white, 0), black);
    }
  }
  // Moonlight with no intensity: a faint blue at the top edge, black at the bottom.
  rgb top = paint("m-moonlight", 0.2, 0, 1, white, 0), bottom = paint("m-moonlight", 0.2, 1, 1, white, 0);
  EXPECT_EQ(top, tone(0, 0, 0.02));
  EXPECT_EQ(bottom, black);
  // Eyes with no intensity still glow a faint blue somewhere they are open.
  bool blue = false;
  for (int j = 0; j < 60 && !blue; ++j) {
    for (int i = 0; i < 100 && !blue; ++i) {
      rgb c = paint("m-eyes", i / 100.0, j / 60.0, 1, white, 0);
      EXPECT_EQ(c.r, 0);
      blue = c.b > 0;
    }
  }
  EXPECT_TRUE(blue);
}

TEST(ModernGroup1, LightningUsesOnlyAPlanOfTheCurrentSlot) {
  // A plan altered from the real one shows whether it was used: the straight painter cannot know it.
  std::int64_t slot = -1;
  for (std::int64_t s = 0; s < 200 && slot < 0; ++s) {
    if (buildLightningPlan(s)->on) slot = s;
  }
  ASSERT_GE(slot, 0);
  lightningPlan bright = *buildLightningPlan(slot);
  bright.strength = 5;
  bright.jitter = 0;
  double t = static_cast<double>(slot) * 1.6 + 0.05;
  fxCtx ctx;
  ctx.Lightning = &bright;
  double u = bright.bx + bright.drift * 0.5;
  rgb used = paint("m-lightning", u, 0.5, t, rgb{1, 1, 1}, 1, &ctx);
  rgb straight = fxLightningStrikeStraight(u * 16 / 9, 0.5, u, 0.5, t, rgb{1, 1, 1}, 1);
  EXPECT_NE(used, straight);
  bright.slot = slot + 1;  // another slot's plan is ignored
  EXPECT_EQ(paint("m-lightning", u, 0.5, t, rgb{1, 1, 1}, 1, &ctx), straight);
}

}  // namespace
}  // namespace lw
