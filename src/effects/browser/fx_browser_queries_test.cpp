#include "effects/browser/fx_browser_queries.h"

#include <cmath>

#include <gtest/gtest.h>

#include "effects/core/pixel_router.h"

namespace lw {
namespace {

const std::vector<fxInfo> kRows = {
    {"m-embers", "Embers", "sparks fire"},
    {"m-fire", "Fire", "warm"},
    {"m-ghostpop", "Ghost pop", "spooky halloween"},
    {"m-ghost", "Ghost", "spookyish Ghost"},
    {"m-popcorn", "Pop ghost parade", "spooky"},
    {"phys:vx-human-walker", "Walker", "hidden"},  // withheld from pick lists
    {"m-ete", "\u00c9T\u00c9 D\u00cdA", "summer"},
};

std::vector<std::string> ids(const std::vector<fxInfo>& rows) {
  std::vector<std::string> out;
  for (const fxInfo& f : rows) out.push_back(f.id);
  return out;
}

using Ids = std::vector<std::string>;

TEST(FxBrowser, TagList) {
  EXPECT_EQ(fxTagList(kRows), (Ids{"All", "Favorites", "Ghost", "fire", "halloween", "sparks", "spooky",
                                   "spookyish", "summer", "warm"}));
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
      {"  ", "All", {"m-embers", "m-fire", "m-ghostpop", "m-ghost", "m-popcorn", "m-ete"}},
      {"walker", "", {}},
      {"\u00e9t\u00e9 d\u00eda", "", {"m-ete"}},  // names are lower-cased beyond ASCII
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

TEST(FxBrowser, SolidThumbIsTheRoutedColourInFrameOrder) {
  const int w = 16, h = 9;
  fxThumbImage t = fxThumb("solid", " #336699 ", w, h);
  ASSERT_EQ(t.W, w);
  ASSERT_EQ(t.Pix.size(), std::size_t(w) * h * 4);
  const rgb c1{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rgb c = fxPixelClk("solid", {}, (x + 0.5) / w, (y + 0.5) / h, 3.3, c1, rgb{}, 1, 1, 1, double(w) / h);
      const std::uint8_t* p = &t.Pix[(std::size_t(y) * w + x) * 4];
      EXPECT_EQ(p[0], to8(c.b));
      EXPECT_EQ(p[1], to8(c.g));
      EXPECT_EQ(p[2], to8(c.r));
      EXPECT_EQ(p[3], 255);
      EXPECT_GT(p[0], p[1]);  // blue, green, red: the colour's order survives the shading
      EXPECT_GT(p[1], p[2]);
    }
  }
  // An unreadable colour falls back to orange.
  fxThumbImage o = fxThumb("solid", "#12", 4, 4);
  EXPECT_GT(o.Pix[2], o.Pix[1]);
  EXPECT_GT(o.Pix[1], o.Pix[0]);
}

}  // namespace
}  // namespace lw
