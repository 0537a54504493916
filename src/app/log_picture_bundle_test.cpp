#include "app/log_picture_bundle.h"

#include <gtest/gtest.h>

#include <random>

#include "base/base64.h"
#include "media/picture_codec.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::TempDir;
using testing::writeFile;

std::string png(int w, int h, bool noise = false) {
  StraightPicture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255)};
  std::mt19937 rng(static_cast<unsigned>(w * 31 + h));
  for (std::size_t i = 0; i < p.px.size(); ++i) {
    if (i % 4 != 3) p.px[i] = noise ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>((i / 4) % 251);
  }
  return *encodePNG(p);
}

TEST(LogPictureBundle, ShrinkSizes) {
  TempDir dir;
  struct Case {
    int w, h, wantW, wantH;
  };
  for (const Case& c : std::vector<Case>{{1920, 1080, 640, 360}, {400, 300, 400, 300}, {5000, 3, 640, 1}, {3, 900, 2, 640}}) {
    writeFile(dir / "p.png", png(c.w, c.h));
    auto s = logShrinkJPEG(dir / "p.png", 640, 55);
    ASSERT_TRUE(s.has_value()) << s.error().message();
    EXPECT_EQ(s->width, c.wantW);
    EXPECT_EQ(s->height, c.wantH);
    auto back = decodePicture(s->jpeg);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, c.wantW);
    EXPECT_EQ(back->height, c.wantH);
  }
  writeFile(dir / "bad.png", "\x89PNG\r\n\x1a\nbroken");
  EXPECT_FALSE(logShrinkJPEG(dir / "bad.png", 640, 55).has_value());
  EXPECT_FALSE(logShrinkJPEG(dir / "none.png", 640, 55).has_value());
}

TEST(LogPictureBundle, NearestNeighbourSampling) {
  // 4 x 2 with alternating columns, halved: columns 0 and 2 (both dark) survive.
  TempDir dir;
  StraightPicture p{4, 2, {}};
  for (int y = 0; y < 2; ++y) {
    for (std::uint8_t v : {0, 255, 0, 255}) p.px.insert(p.px.end(), {v, v, v, 255});
  }
  writeFile(dir / "s.png", *encodePNG(p));
  auto s = logShrinkJPEG(dir / "s.png", 2, 100);
  ASSERT_TRUE(s.has_value());
  auto back = decodePicture(s->jpeg);
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->width, 2);
  EXPECT_LT(back->px[0], 20);
  EXPECT_LT(back->px[4], 20) << "column 2 (dark), not an average with column 1 or 3";
}

TEST(LogPictureBundle, CandidatesInOrderAndFirstFive) {
  TempDir dir;
  EXPECT_TRUE(logImageCandidates(dir.path()).empty());
  EXPECT_EQ(logImageBundle(dir.path()).second, 0u);

  const auto maps = dir / "native-maps";
  const std::vector<std::filesystem::path> files = {
      dir / "reach-diags" / "reach-002-dark.png",  dir / "reach-diags" / "reach-002-white.png",
      maps / "diags" / "b-white.png",              maps / "diags" / "b-black.png",
      dir / "camera-snapshot-20250101.png",        dir / "detected-preview.png",
      dir / "depth-preview.png",                   dir / "projects" / "room.overlay.png",
      maps / "room-check.png",
  };
  for (const auto& f : files) writeFile(f, png(20, 10));
  // Older entries that must lose to the newest names, and a reach pair without its twin.
  writeFile(dir / "reach-diags" / "reach-001-dark.png", png(20, 10));
  writeFile(dir / "reach-diags" / "reach-001-white.png", png(20, 10));
  writeFile(dir / "reach-diags" / "reach-003-dark.png", png(20, 10));
  writeFile(maps / "diags" / "a-white.png", png(20, 10));
  writeFile(dir / "camera-snapshot-20240101.png", png(20, 10));
  EXPECT_EQ(logImageCandidates(dir.path()), files);

  // The diags white picture cannot be decoded: it is skipped and the next ones fill the five.
  writeFile(maps / "diags" / "b-white.png", "not a picture");
  auto [recs, total] = logImageBundle(dir.path());
  std::vector<std::string> names;
  std::size_t sum = 0;
  for (const auto& r : recs) names.push_back(r.name), sum += r.jpegB64.size();
  EXPECT_EQ(names, (std::vector<std::string>{"reach-002-dark.png", "reach-002-white.png", "b-black.png",
                                             "camera-snapshot-20250101.png", "detected-preview.png"}));
  EXPECT_EQ(total, sum);
  EXPECT_EQ(recs[0].w, 20);
  EXPECT_EQ(recs[0].h, 10);
  EXPECT_EQ(recs[0].jpegB64.size() % 4, 0u);

  EXPECT_FALSE(newestByName(dir / "[").second);
}

TEST(LogPictureBundle, BudgetStopsAtTheThirdPicture) {
  TempDir dir;
  writeFile(dir / "native-maps" / "diags" / "x-white.png", png(640, 500, true));
  writeFile(dir / "native-maps" / "diags" / "x-black.png", png(640, 501, true));
  writeFile(dir / "camera-snapshot-1.png", png(640, 502, true));
  writeFile(dir / "detected-preview.png", png(8, 8));  // small, but after the budget ran out
  const std::size_t one = base64Encode(logShrinkJPEG(dir / "camera-snapshot-1.png", 640, 55)->jpeg).size();
  ASSERT_TRUE(one * 2 < kLogImageBudget && one * 3 > kLogImageBudget) << "fixture: " << one;
  auto [recs, total] = logImageBundle(dir.path());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_LE(total, kLogImageBudget);
}

}  // namespace
}  // namespace lw
