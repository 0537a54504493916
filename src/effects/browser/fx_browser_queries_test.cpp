#include "effects/browser/fx_browser_queries.h"

#include <cmath>

#include <gtest/gtest.h>

namespace lw {
namespace {

const std::vector<fxInfo> kRows = {
    {"m-embers", "Embers", "sparks fire"},
    {"m-fire", "Fire", "warm"},
    {"m-ghostpop", "Ghost pop", "spooky halloween"},
    {"m-ghost", "Ghost", "spookyish Ghost"},
    {"m-popcorn", "Pop ghost parade", "spooky"},
    {"phys:vx-human-walker", "Walker", "hidden"},  // withheld from pick lists
};

std::vector<std::string> ids(const std::vector<fxInfo>& rows) {
  std::vector<std::string> out;
  for (const fxInfo& f : rows) out.push_back(f.id);
  return out;
}

using Ids = std::vector<std::string>;

TEST(FxBrowser, TagList) {
  EXPECT_EQ(fxTagList(kRows), (Ids{"All", "Favorites", "Ghost", "fire", "halloween", "sparks", "spooky",
                                   "spookyish", "warm"}));
  EXPECT_EQ(fxTagList(std::span<const fxInfo>{}), (Ids{"All", "Favorites"}));
}

TEST(FxBrowser, FilterAndRank) {
  Ids favs{"m-fire"};
  struct Case {
    const char* query;
    const char* tag;
    Ids want;
  } cases[] = {
      {"FIRE", "", {"m-fire", "m-embers"}},  // name hit ranks above a tag-only hit
      {"sparks", "All", {"m-embers"}},
      {"ghost pop", "", {"m-ghostpop", "m-popcorn"}},
      {"", "spooky", {"m-ghostpop", "m-popcorn"}},  // whole words only
      {"", "Spooky", {}},
      {"", "Favorites", {"m-fire"}},
      {"  ", "All", {"m-embers", "m-fire", "m-ghostpop", "m-ghost", "m-popcorn"}},
      {"walker", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(fxFilter(kRows, c.query, c.tag, favs)), c.want) << c.query << "|" << c.tag;
  EXPECT_EQ(fxFilter(kRows, "", "", favs), fxFilter(kRows, "", "All", favs));
  EXPECT_TRUE(fxFilter(kRows, "", "Favorites", {}).empty());
  EXPECT_EQ(fxNameHits("Ghost pop ghost", Ids{"ghost", "pop", "zzz"}), 2);
}

TEST(FxBrowser, BytesAndThumb) {
  EXPECT_EQ(to8(0.5f), 128);
  EXPECT_EQ(to8(-0.1f), 0);
  EXPECT_EQ(to8(1.2f), 255);
  EXPECT_EQ(to8(NAN), 0);
  fxThumbImage t = fxThumb("no-such-effect", "not a colour", 8, 4);
  ASSERT_EQ(t.Pix.size(), 8u * 4 * 4);
  for (std::size_t i = 3; i < t.Pix.size(); i += 4) EXPECT_EQ(t.Pix[i], 255);
  EXPECT_TRUE(fxThumb("m-fire", "#fff", 0, 4).Pix.empty());
}

}  // namespace
}  // namespace lw
