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
