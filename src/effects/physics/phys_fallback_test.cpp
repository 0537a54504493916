// Stand-alone looks: which id gets which look, the colour and intensity rules, and finite in-range output
// for every look over the whole surface.
#include "effects/physics/phys_fallback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/core/fx_families.h"

namespace lw {
namespace {

const char* const kLooks[] = {"phys:arcs",     "phys:fire",   "phys:lava",     "phys:sand",      "phys:snow",
                              "phys:water",    "phys:embers", "phys:spiders",  "phys:blizzard",  "phys:ghostfog",
                              "phys:lavalake", "phys:slimefill", "phys:firespread", "phys:rain", "phys:unknown"};

rgb look(const char* id, double u, double v, double t = 3.3, rgb c1 = {}, double inten = 1, double aspect = 16.0 / 9) {
  return physFallbackPixel(id, u, v, t, c1, {0.3f, 0.6f, 0.9f}, inten, aspect);
}

template <class F>
void forGrid(F f) {
  for (int j = 0; j < 40; ++j) {
    for (int i = 0; i < 40; ++i) f((i + 0.5) / 40, (j + 0.5) / 40);
  }
}

TEST(PhysFallback, EveryLookIsFiniteInRangeAndFollowsIntensity) {
  for (const char* id : kLooks) {
    SCOPED_TRACE(id);
    int lit = 0;
    forGrid([&](double u, double v) {
      const rgb c = look(id, u, v);
      for (float ch : {c.r, c.g, c.b}) {
        ASSERT_TRUE(std::isfinite(ch));
        ASSERT_GE(ch, 0);
        ASSERT_LE(ch, 1.0f + 1e-6f);
      }
      lit += c.r + c.g + c.b > 0.05f;
      EXPECT_EQ(look(id, u, v, 3.3, {}, 0), rgb{});
      EXPECT_EQ(look(id, u, v, 3.3, {}, std::nan("")), rgb{});
      EXPECT_EQ(look(id, u, v, 3.3, {}, 2), c);
      EXPECT_EQ(look(id, u, v, -3.3), c);  // only |t| counts
      const rgb half = look(id, u, v, 3.3, {}, 0.5);
      EXPECT_NEAR(half.r, c.r * 0.5f, 1e-6);
    });
    EXPECT_GT(lit, 0);
    const rgb odd = physFallbackPixel(id, std::nan(""), 0.5, std::numeric_limits<double>::infinity(), {}, {}, 1, 0);
    EXPECT_TRUE(std::isfinite(odd.r) && std::isfinite(odd.g) && std::isfinite(odd.b));
  }
}

TEST(PhysFallback, NearMissIdsGetTheGenericSparkle) {
  const char* nearMisses[] = {"phys:Fire", "phys:fire ", "phys:waterx", "PHYS:sand", "phys:spider"};
  for (const char* id : nearMisses) {
    forGrid([&](double u, double v) { ASSERT_EQ(look(id, u, v), look("phys:unknown", u, v)) << id; });
  }
  int differs = 0;
  forGrid([&](double u, double v) { differs += !(look("phys:fire", u, v) == look("phys:unknown", u, v)); });
  EXPECT_GT(differs, 100);
}

TEST(PhysFallback, SparkleColoursAndBackgrounds) {
  // A sparkling pixel and a quiet one of the generic look.
  double su = -1, sv = -1, qu = -1, qv = -1;
  forGrid([&](double u, double v) {
    const float r = look("phys:other", u, v).r;
    if (su < 0 && r > 0.2f) su = u, sv = v;
    if (qu < 0 && r < 0.0095f) qu = u, qv = v;
  });
  ASSERT_GE(su, 0);
  ASSERT_GE(qu, 0);
  const rgb plainBg = look("phys:other", qu, qv);
  EXPECT_NEAR(plainBg.r, 0.009, 1e-6);
  EXPECT_NEAR(plainBg.g, 0.012, 1e-6);
  EXPECT_NEAR(plainBg.b, 0.018, 1e-6);
  const rgb blueBg = look("phys:rain", qu, qv);
  EXPECT_NEAR(blueBg.r, 0.264, 1e-6);
  EXPECT_NEAR(blueBg.g, 0.42, 1e-6);
  EXPECT_NEAR(blueBg.b, 0.528, 1e-6);
  EXPECT_EQ(look("phys:bubbles", qu, qv), blueBg);
  const rgb amber = look("phys:other", su, sv);
  EXPECT_NEAR((amber.g - 0.012f) / (amber.r - 0.009f), 0.85, 1e-4);
  EXPECT_NEAR((amber.b - 0.018f) / (amber.r - 0.009f), 0.4, 1e-4);
  const rgb red = look("phys:other", su, sv, 3.3, {1, 0, 0});
  EXPECT_GT(red.r, 0.2f);
  EXPECT_NEAR(red.g, 0.012, 1e-6);
  EXPECT_NEAR(red.b, 0.018, 1e-6);
  // c2 never changes any look.
  for (const char* id : kLooks) {
    forGrid([&](double u, double v) {
      ASSERT_EQ(physFallbackPixel(id, u, v, 1, {}, {}, 1, 1.5), physFallbackPixel(id, u, v, 1, {}, {1, 1, 1}, 1, 1.5));
    });
  }
}

TEST(PhysFallback, WaterLevelRisesAndFalls) {
  // At t = 0 the level is 0.725 (give or take 0.015); where the slow sine peaks it is 0.45.
  const double peak = 1.5707963267948966 / 0.2;
  struct Case {
    double t, v;
    bool water;
  } cases[] = {{0, 0.70, false}, {0, 0.75, true}, {peak, 0.43, false}, {peak, 0.47, true}};
  for (const Case& c : cases) {
    for (double u : {0.1, 0.3, 0.8}) {
      const rgb px = look("phys:water", u, c.v, c.t);
      EXPECT_EQ(px.b > 0.3f, c.water) << "t " << c.t << " u " << u << " v " << c.v;
    }
  }
}

TEST(PhysFallback, RegistersInThePixelRoutersSlot) {
  fxFamilies& fam = fxFamilyRegistry();
  const auto saved = fam.physFallbackPixel;
  physRegisterFallbackLook();
  EXPECT_EQ(fam.physFallbackPixel, &physFallbackPixel);
  fam.physFallbackPixel = saved;
}

}  // namespace
}  // namespace lw
