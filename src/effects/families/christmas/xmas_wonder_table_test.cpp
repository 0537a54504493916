#include "effects/families/christmas/xmas_wonder_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace lw {
namespace {

TEST(XmasWonderTable, RowsNumberOnFromTheFiftiethAndShareStyles) {
  auto rows = xmasWonderRows();
  ASSERT_EQ(rows.size(), 30u);
  std::set<std::string_view> ids;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    EXPECT_TRUE(r.ID.starts_with("xmas:wonder-")) << r.ID;
    EXPECT_TRUE(ids.insert(r.ID).second) << r.ID;
    EXPECT_TRUE(r.Name.starts_with(std::to_string(51 + i) + ". ")) << r.Name;
    EXPECT_TRUE(r.Style >= 0 && r.Style <= 14) << r.ID;
  }
  EXPECT_EQ(rows[0].Name, "51. Santa's Sleigh Over Room Rooflines");
  for (int i : {11, 16, 24, 27}) EXPECT_EQ(rows[i].Style, 0) << i;
  EXPECT_EQ(rows[24].Sound.freq, 1320);
  EXPECT_EQ(rows[29].Sound.kind, XmasSound::Hearth);
  EXPECT_EQ(rows[29].Highlight, (xmasRGB{1, 0.98, 0.92}));
}

TEST(XmasWonderTable, BellStrikesAgainAfterItsPeriod) {
  auto bell = xmasBellAudio(660, 1.1);
  auto at0 = bell(0);
  EXPECT_EQ(at0.first, 0);  // every partial starts at zero phase
  EXPECT_NEAR(bell(0.25).second, 0.45 * std::exp(-2.2 * 0.275) * std::sin(2 * M_PI * 45 * 0.25), 1e-12);
  // The envelope is 1 at the strike: the 45 Hz output then equals 0.45 sin(2 pi 45 t).
  const double t = 1.5 / 1.1;
  EXPECT_NEAR(bell(t).second, 0.45 * std::sin(2 * M_PI * 45 * t), 1e-12);
  EXPECT_NEAR(bell(t - 0.01).second, 0.45 * std::exp(-2.2 * (1.5 - 0.011)) * std::sin(2 * M_PI * 45 * (t - 0.01)),
              1e-9);
}

TEST(XmasWonderTable, HearthSwingsOnlySideways) {
  auto hearth = xmasHearthAudio(32);
  for (double t : {0.0, 0.7, 3.3, 12.5}) {
    auto s = hearth(t);
    EXPECT_EQ(s.pos[1], -0.25);
    EXPECT_EQ(s.pos[2], 0.25);
    EXPECT_DOUBLE_EQ(s.pos[0], 0.4 * std::sin(0.3 * t));
    EXPECT_TRUE(std::isfinite(s.first) && std::isfinite(s.second));
  }
  // The noise keeps its sign: a negative sine gives a negative fraction.
  EXPECT_LT(zeverNoise(0.001), 0);
  EXPECT_GT(zeverNoise(0.001), -1);
  EXPECT_GT(zeverNoise(-0.001), 0);
}

}  // namespace
}  // namespace lw
