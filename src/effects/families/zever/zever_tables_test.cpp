#include "effects/families/zever/zever_tables.h"

#include <gtest/gtest.h>

#include <set>


namespace lw {
namespace {

TEST(ZeverTables, RowsKeepTheirIdFormsAndSpotValues) {
  auto animals = zeverAnimalRows();
  auto extras = zeverExtraRows();
  ASSERT_EQ(animals.size(), 30u);
  ASSERT_EQ(extras.size(), 19u);
  std::set<std::string_view> ids;
  for (const auto& a : animals) {
    EXPECT_TRUE(a.ID.starts_with("zever:animal-")) << a.ID;
    EXPECT_TRUE(a.style.Kind >= 0 && a.style.Kind <= 5) << a.ID;
    EXPECT_TRUE(ids.insert(a.ID).second) << a.ID;
  }
  for (const auto& e : extras) {
    EXPECT_TRUE(e.ID.starts_with("zever-")) << e.ID;
    EXPECT_EQ(e.ID.find(':'), std::string_view::npos) << e.ID;
    EXPECT_TRUE(ids.insert(e.ID).second) << e.ID;
  }
  for (int i = 0; i < 19; ++i) EXPECT_EQ(extras[i].Pattern, i);
  EXPECT_EQ(animals[15].ID, "zever:animal-hummingbird");
  EXPECT_EQ(animals[15].style.Speed, 2.4);
  EXPECT_EQ(animals[16].style.Kind, 3);  // the rattlesnake is the one serpent
  EXPECT_EQ(animals[29].style.Outline, (zeverRGB{0.42, 0.98, 0.58}));
  EXPECT_EQ(extras[18].Name, "Galactic Warp Tunnel");
  EXPECT_EQ(extras[18].Detail, 7);
  EXPECT_EQ(extras[0].AudioDesc, "360° sonar ping orbiting walls & height channels");
}

TEST(ZeverTables, ExtraColourIsExactlyBaseAtZeroAndGlowAtOne) {
  for (const auto& e : zeverExtraRows()) {
    EXPECT_EQ(zeverExtraColour(e, 0), e.Base) << e.ID;
    EXPECT_EQ(zeverExtraColour(e, 1), e.Glow) << e.ID;
  }
}

TEST(ZeverTables, RegistrationBuildsListsIdMapAndAnimalRows) {
  std::vector<ZeverEffectDef> base(20);
  for (int i = 0; i < 20; ++i) base[i].ID = "zever:base-" + std::to_string(i);
  ZeverFamily fam = zeverFamilyInit(base);
  EXPECT_EQ(fam.byID.size(), 20u);
  std::vector<fxInfo> cat;
  zeverRegister(fam, cat);
  ASSERT_EQ(fam.list39.size(), 39u);
  ASSERT_EQ(fam.list69.size(), 69u);
  EXPECT_EQ(fam.list39[20].ID, "zever-acoustic-echo-sonar");
  EXPECT_EQ(fam.list69[39].ID, "zever:animal-humpback-whale");
  EXPECT_EQ(fam.byID.size(), 69u);
  ASSERT_NE(fam.find("zever:animal-bald-eagle"), nullptr);
  EXPECT_EQ(fam.find("zever:animal-bald-eagle")->ObjectTarget, "Ceiling Height (TFL/TFR)");
  ASSERT_EQ(cat.size(), 30u);  // extras get no row of their own
  EXPECT_EQ(cat[0].name, "Zever Wildlife: Humpback Whale Wall Swim");
  EXPECT_EQ(cat[1].tags,
            "Sleek orca gliding over furniture outlines with crisp cyan echolocation wavefronts. | Rapid echolocation "
            "click trains paired with sweeping pod whistles panning from left to right and overhead.");
}

TEST(ZeverTables, NewAudioBus) {
  auto bus = NewZeverAudioBus();
  EXPECT_TRUE(bus->Active);
  EXPECT_EQ(bus->OutputMode, 2);
  EXPECT_EQ(bus->MasterVolume, 0.85);
  EXPECT_TRUE(bus->Sources.empty());
  for (float m : bus->VUMeters) EXPECT_EQ(m, 0.0f);
}

}  // namespace
}  // namespace lw
