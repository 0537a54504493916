#include "effects/core/fx_resolve.h"

#include <gtest/gtest.h>

#include "effects/core/fx_families.h"

namespace lw {
namespace {

bool fakeAG100(std::string_view id) { return id == "ag-door-glow"; }
bool fakeBotanical(std::string_view id) { return id == "m-botanical-silhouette" || id == "plant-shadow"; }

TEST(FxResolve, Table) {
  fxFamilies fam;
  fam.isAG100FX = fakeAG100;
  fam.isBotanicalFX = fakeBotanical;
  struct Case {
    const char* id;
    bool alias;
    const char* want;
    int route;
  } cases[] = {
      {"fx:fire", true, "m-fire", 4},
      {"fx:fire", false, "fire", 0},
      {"toxic", true, "m-witch", 4},
      {"toxic", false, "toxic", 0},
      {"aurora", true, "m-spectral", 4},
      {"moon", true, "m-moonlight", 4},
      {"eye", true, "eye", 0},
      {"gift", true, "gift", 0},
      {"fx:fx:fire", true, "fx:fire", 0},
      {"m-facade-show", true, "m-facade-show", 1},
      {"m-facade-show-2", true, "m-facade-show-2", 4},
      {"m-new20-rain", true, "m-new20-rain", 1},
      {"m-mi-lanterns", true, "m-mi-lanterns", 1},
      {"m-vesper10-a", true, "m-vesper10-a", 1},
      {"m-mansion-hall", true, "m-mansion-hall", 2},
      {"m-relicrun-temple", true, "m-relicrun-temple", 3},
      {"m2-tide", true, "m2-tide", 4},
      {"m-anything", true, "m-anything", 4},
      {"car-", true, "car-", 5},
      {"fx:car-red", true, "car-red", 5},
      {"", true, "", 0},
      {"phys:sand", true, "phys:sand", 0},
      {"rodurev-mist", true, "rodurev-mist", 0},
      {"ag-door-glow", true, "ag-door-glow", 4},
      {"plant-shadow", true, "plant-shadow", 4},
      {"M-fire", true, "M-fire", 0},
  };
  for (const Case& c : cases) {
    fxResolved r = fxResolve(c.id, c.alias, fam);
    EXPECT_EQ(r.id, c.want) << c.id << " alias " << c.alias;
    EXPECT_EQ(r.route, c.route) << c.id << " alias " << c.alias;
  }
  // Without the families' membership tests those ids fall to the generic rules.
  EXPECT_EQ(fxResolve("plant-shadow", true, fxFamilies{}).route, kRouteLegacy);
}

TEST(FxResolve, AliasTableRows) {
  struct Row {
    const char *from, *to;
  } rows[] = {{"fire", "m-fire"},   {"embers", "m-embers"}, {"fog", "m-fog"},     {"lightning", "m-lightning"},
              {"ghosts", "m-ghosts"}, {"web", "m-web"},     {"blood", "m-blood"}, {"bats", "m-bats"},
              {"eyes", "m-eyes"},   {"portal", "m-portal"}, {"toxic", "m-witch"}, {"aurora", "m-spectral"},
              {"moon", "m-moonlight"}};
  for (const Row& r : rows) EXPECT_EQ(fxModernAlias(r.from), r.to);
  for (const char* id : {"eye", "Fire", "fire ", "fx:fire", ""}) EXPECT_EQ(fxModernAlias(id), "") << id;
}

TEST(FxResolve, LegacyIdSetIsExact) {
  const char* legacy[] = {"eye",    "fog",     "web",     "bats",    "eyes",    "fire",      "gift",
                          "jack",   "moon",    "snow",    "spot",    "warm",    "blood",     "bokeh",
                          "bulbs",  "candy",   "chase",   "flash",   "heart",   "mouth",     "pulse",
                          "solid",  "stars",   "toxic",   "aurora",  "embers",  "ghosts",    "plasma",
                          "portal", "glitter", "haunted", "icicles", "outline", "pumpkin",   "twinkle",
                          "frameglow", "lightning", "outline-xmas", "outline-orange"};
  EXPECT_EQ(std::size(legacy), 39u);
  for (const char* id : legacy) EXPECT_TRUE(fxLegacyID(id)) << id;
  for (const char* id : {"Fire", "fire ", "fx:fire", "", "outline-green", "m-fire", "fires", "lightnin"}) {
    EXPECT_FALSE(fxLegacyID(id)) << id;
  }
}

TEST(FxResolve, SwitchFollowsClassicSetting) {
  const bool was = fxModernAliasOn();
  fxApplyClassicFx(true);
  EXPECT_FALSE(fxModernAliasOn());
  EXPECT_EQ(fxResolve("fire").id, "fire");
  fxApplyClassicFx(false);
  EXPECT_EQ(fxResolve("fire").id, "m-fire");
  fxSetModernAlias(was);
}

}  // namespace
}  // namespace lw
