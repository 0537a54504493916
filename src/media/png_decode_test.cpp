#include "media/png_decode.h"

#include <gtest/gtest.h>

#include "render/mask.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

TEST(PngDecode, KindsSamplesAndMaskValues) {
  testing::TempDir dir;
  testing::writeGray16Png(dir / "g16.png", 2, 1, {0x1234, 0xff00});
  testing::writeGray8Png(dir / "g8.png", 2, 1, {7, 200});
  // Red 200 at alpha 128 premultiplies to the high byte of (200·257)·(128·257)/65535 = 100.
  testing::writeRgba8Png(dir / "rgba.png", 2, 1, {200, 0, 0, 128, 255, 255, 255, 0});

  auto g16 = decodePngFile(dir / "g16.png");
  ASSERT_TRUE(g16) << g16.error().message();
  EXPECT_TRUE(g16->isGray(16));
  EXPECT_FALSE(g16->isGray(8));
  EXPECT_EQ(g16->samples, (std::vector<std::uint16_t>{0x1234, 0xff00}));
  EXPECT_EQ(maskImgFromPng(*g16).pix, (std::vector<std::uint8_t>{0x12, 0xff}));

  auto g8 = decodePngFile(dir / "g8.png");
  ASSERT_TRUE(g8);
  EXPECT_TRUE(g8->isGray(8));
  EXPECT_EQ(maskImgFromPng(*g8).pix, (std::vector<std::uint8_t>{7, 200}));

  auto rgba = decodePngFile(dir / "rgba.png");
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->kind, PngImage::Kind::RGBA);
  EXPECT_FALSE(rgba->isGray(8));
  EXPECT_EQ(maskImgFromPng(*rgba).pix, (std::vector<std::uint8_t>{100, 0}));
}

TEST(PngDecode, CapAndDamage) {
  testing::TempDir dir;
  testing::writeGray8Png(dir / "big.png", 40, 30, std::vector<std::uint8_t>(1200, 9));
  auto capped = decodePngFile(dir / "big.png", 1199);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().message(), "png: 40x30 picture is larger than the 1199-pixel cap");
  EXPECT_TRUE(decodePngFile(dir / "big.png", 1200));

  const std::string bytes = testing::readFile(dir / "big.png");
  for (std::size_t cut : {std::size_t{0}, std::size_t{8}, std::size_t{40}, bytes.size() - 20}) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_FALSE(decodePng(std::span<const std::uint8_t>(data, cut))) << cut;
  }
  EXPECT_FALSE(decodePngFile(dir / "absent.png"));
}

}  // namespace
}  // namespace lw
