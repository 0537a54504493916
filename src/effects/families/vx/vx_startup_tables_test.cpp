#include "effects/families/vx/vx_startup_tables.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(VxStartupTables, SnapshotHoldsTheTwelveBuiltInRows) {
  auto s = vxBuiltinSnapshot();
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s[0].ID, "phys:vx-ocean");
  EXPECT_EQ(s[5].Wave, "E");
  EXPECT_EQ(s[6].Wave, "F");
  EXPECT_EQ(s[10].Name, "Zado Didevari");
  EXPECT_EQ(s[11].sim, "vxEpi");
}

TEST(VxStartupTables, ObjectRoles) {
  struct Case {
    const char* effect;
    int category;
    bool metal;
    std::optional<int> role;
  };
  const Case cases[] = {
      {"phys:vx-ferrofluid", vxSpeaker, false, 1},   {"phys:vx-ferrofluid", vxSpeaker, true, 1},
      {"phys:vx-ferrofluid", vxSeat, true, 3},       {"phys:vx-ferrofluid", vxSeat, false, 0},
      {"phys:vx-ferrofluid", vxMirror, true, 5},     {"phys:vx-beatgrid", vxPlant, false, 4},
      {"phys:vx-beatgrid", vxSeat, true, std::nullopt}, {"phys:vx-turing", vxMirror, false, 1},
      {"phys:vx-watchers", vxFireplace, false, 3},   {"phys:vx-snowday", vxPlant, false, 3},
      {"phys:vx-ocean", vxScreen, false, std::nullopt}, {"", vxScreen, true, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vxObjectRole(c.effect, c.category, c.metal), c.role) << c.effect << " " << c.category;
  }
  EXPECT_EQ(vxRoleTableEffects().size(), 10u);
}

TEST(VxStartupTables, ForestSpecies) {
  auto sp = vxForestSpecies();
  ASSERT_EQ(sp.size(), 3u);
  EXPECT_FALSE(sp[0].rules.contains('F'));
  EXPECT_FALSE(sp[1].rules.contains('F'));
  EXPECT_EQ(sp[2].rules.at('F').front().first, "FF");
  for (const auto& s : sp) {
    double total = 0;
    for (const auto& [succ, p] : s.rules.at('X')) total += p;
    EXPECT_NEAR(total, 1.0, 1e-12) << s.axiom;
  }
  EXPECT_EQ(sp[1].axiom, "FFX");
  EXPECT_EQ(sp[1].iterations, 6);
  EXPECT_EQ(sp[0].decay, 0.79);
}

}  // namespace
}  // namespace lw
