// Every reader of pictures in the program goes through the one picture decoder: the renderer's picture cache,
// the straight-alpha codec, the outline history, the vision diagnostic and the log bundle read the same
// JPEG to the same pixels, and the readers that take no CMYK still refuse it in their own words.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "app/log_picture_bundle.h"
#include "app/vision/vision_diagnostic.h"
#include "media/picture_codec.h"
#include "media/picture_decode.h"
#include "project/history_image.h"
#include "render/picture_cache.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return testing::readFile(fs::path(LW_SOURCE_DIR) / "src/media/testdata/pictures" / name);
}

std::span<const std::uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The outline history's reader (the codec's straight reader has the same one-argument form).
Result<RgbaImage> historyDecode(std::string_view bytes) {
  return static_cast<Result<RgbaImage> (*)(std::string_view)>(&decodePicture)(bytes);
}

// The renderer's picture cache over dir reads name to want's pixels.
void expectCacheReads(const testing::TempDir& dir, const std::string& name, const RGBAPicture& want) {
  PictureCache cache(dir.path());
  const auto cached = cache.image(name);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->pix, want.pix);
}

TEST(PictureCallers, OneJpegReadsToTheSamePixelsEverywhere) {
  const std::string jpeg = fixture("photo420.jpg");
  auto ref = decodePicture(asBytes(jpeg));
  ASSERT_TRUE(ref) << ref.error().message();
  ASSERT_EQ(ref->w, 24);
  ASSERT_EQ(ref->h, 16);
  // A JPEG is opaque, so straight and premultiplied pixels agree.
  auto straight = decodePicture(asBytes(jpeg), kMaxDecodePixels, AlphaForm::Straight);
  ASSERT_TRUE(straight);
  EXPECT_EQ(straight->pix, ref->pix);

  testing::TempDir dir;
  testing::writeFile(dir / "photo.jpg", jpeg);
  expectCacheReads(dir, "photo.jpg", *ref);

  auto codec = decodePicture(std::string_view(jpeg), kDefaultPictureMaxPixels);
  ASSERT_TRUE(codec) << codec.error().message();
  EXPECT_EQ(codec->px, ref->pix);

  auto history = historyDecode(jpeg);
  ASSERT_TRUE(history) << history.error().message();
  EXPECT_EQ(history->Pix, ref->pix);

  // The vision diagnostic and the log bundle transform what they read; the same pixels stored losslessly
  // give the same results.
  auto twin = encodePNG(StraightPicture{24, 16, ref->pix});
  ASSERT_TRUE(twin);
  testing::writeFile(dir / "twin.png", *twin);
  auto greyJpeg = visionReadLocal((dir / "photo.jpg").string());
  auto greyPng = visionReadLocal((dir / "twin.png").string());
  ASSERT_TRUE(greyJpeg) << greyJpeg.error().message();
  ASSERT_TRUE(greyPng);
  EXPECT_EQ(greyJpeg->pix, greyPng->pix);
  auto shrunkJpeg = logShrinkJPEG(dir / "photo.jpg", 16, 80);
  auto shrunkPng = logShrinkJPEG(dir / "twin.png", 16, 80);
  ASSERT_TRUE(shrunkJpeg) << shrunkJpeg.error().message();
  ASSERT_TRUE(shrunkPng);
  EXPECT_EQ(shrunkJpeg->jpeg, shrunkPng->jpeg);
}

TEST(PictureCallers, CmykIsShownByTheRendererAndRefusedByTheOtherReaders) {
  const std::string cmyk = fixture("photo_cmyk.jpg");
  auto ref = decodePicture(asBytes(cmyk));
  ASSERT_TRUE(ref) << ref.error().message();
  EXPECT_EQ(ref->w, 24);
  testing::TempDir dir;
  testing::writeFile(dir / "cmyk.jpg", cmyk);
  expectCacheReads(dir, "cmyk.jpg", *ref);

  const std::string refused = "jpeg: CMYK pictures are not supported";
  auto codec = decodePicture(std::string_view(cmyk), kDefaultPictureMaxPixels);
  ASSERT_FALSE(codec);
  EXPECT_EQ(codec.error().message(), refused);
  auto history = historyDecode(cmyk);
  ASSERT_FALSE(history);
  EXPECT_EQ(history.error().message(), refused);
  auto grey = visionReadLocal((dir / "cmyk.jpg").string());
  ASSERT_FALSE(grey);
  EXPECT_EQ(grey.error().message(), refused);
  auto shrunk = logShrinkJPEG(dir / "cmyk.jpg", 16, 80);
  ASSERT_FALSE(shrunk);
  EXPECT_EQ(shrunk.error().message(), refused);
}

}  // namespace
}  // namespace lw
