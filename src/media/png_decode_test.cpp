#include "media/png_decode.h"

#include <gtest/gtest.h>

#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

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
