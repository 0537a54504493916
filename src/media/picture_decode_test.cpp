#include "media/picture_decode.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace lw {
namespace {

std::vector<std::uint8_t> fixture(const std::string& name) {
  const std::string s = testing::readFile(std::filesystem::path(LW_SOURCE_DIR) / "src/media/testdata/pictures" / name);
  return {s.begin(), s.end()};
}

// Every format comes back as premultiplied RGBA; the expected values are the fixtures' colours (see
// testdata/pictures/make.sh) with alpha applied.
TEST(PictureDecode, FormatsBecomePremultipliedRGBA) {
  struct Case {
    const char* file;
    std::int64_t w, h;
    std::vector<std::array<int, 6>> px;  // x, y, r, g, b, a
  } cases[] = {
      {"grey.png", 2, 1, {{0, 0, 40, 40, 40, 255}, {1, 0, 200, 200, 200, 255}}},
      {"rgb16.png", 2, 1, {{0, 0, 0x12, 0x80, 0xfe, 255}, {1, 0, 255, 255, 255, 255}}},
      {"alpha.png", 3, 1, {{0, 0, 255, 0, 0, 255}, {1, 0, 100, 50, 25, 128}, {2, 0, 0, 0, 0, 0}}},
      {"yuv420.jpg", 32, 16, {{0, 0, 200, 60, 30, 255}, {7, 9, 200, 60, 30, 255}, {31, 15, 20, 90, 220, 255}}},
      {"first.gif", 2, 1, {{0, 0, 0, 0, 255, 255}, {1, 0, 0, 0, 0, 0}}},
      {"lossless.webp", 2, 1, {{0, 0, 10, 20, 30, 255}, {1, 0, 64, 32, 0, 64}}},
      {"lossy.webp", 16, 16, {{0, 0, 100, 150, 200, 255}, {9, 12, 100, 150, 200, 255}}},
  };
  for (const auto& c : cases) {
    auto pic = decodePicture(fixture(c.file));
    ASSERT_TRUE(pic.has_value()) << c.file << ": " << pic.error().message();
    EXPECT_EQ(pic->w, c.w) << c.file;
    EXPECT_EQ(pic->h, c.h) << c.file;
    EXPECT_EQ(pic->stride, 4 * c.w);
    for (const auto& p : c.px) {
      const std::uint8_t* got = pic->at(p[0], p[1]);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], p[2 + k], 1) << c.file << " pixel " << p[0] << "," << p[1] << " channel " << k;
    }
  }
}

TEST(PictureDecode, RefusesOversizedBrokenAndUnknownInput) {
  for (const char* f : {"grey.png", "yuv420.jpg", "first.gif", "lossless.webp", "lossy.webp"}) {
    auto bytes = fixture(f);
    EXPECT_FALSE(decodePicture(bytes, 1).has_value()) << f << " passed a 1-pixel cap";
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(decodePicture(bytes).has_value()) << f << " truncated";
  }
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!', '!'};
  EXPECT_EQ(decodePicture(text).error().message(), "image: unknown format");
  EXPECT_FALSE(decodePicture({}).has_value());
}

TEST(PictureDecode, FullRangeYCbCr) {
  struct Case {
    int y, cb, cr, r, g, b;
  } cases[] = {{0, 128, 128, 0, 0, 0}, {255, 128, 128, 255, 255, 255}, {76, 85, 255, 254, 0, 0},
               {128, 0, 255, 255, 81, 0}, {30, 255, 0, 0, 77, 255}};
  for (const auto& c : cases) {
    std::uint8_t r, g, b;
    ycbcrFullRGB(c.y, c.cb, c.cr, &r, &g, &b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
}

TEST(PictureDecode, AlphaPlaneAndDownscale) {
  RGBAPicture p;
  p.w = 4, p.h = 2, p.stride = 16;
  p.pix.assign(32, 255);
  EXPECT_FALSE(alphaPlane(p).has_value());
  p.pix[4 * 5 + 3] = 10;
  p.pix[4 * 5 + 0] = 10;
  const auto a = alphaPlane(p);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->size(), 8u);
  EXPECT_EQ((*a)[5], 10);
  EXPECT_EQ((*a)[4], 255);

  // A flat picture stays flat, and colour never exceeds alpha after filtering.
  RGBAPicture flat;
  flat.w = 9, flat.h = 5, flat.stride = 36;
  for (int i = 0; i < 45; ++i) flat.pix.insert(flat.pix.end(), {30, 60, 90, 120});
  const RGBAPicture d = downscaleRGBA(flat, 2, 1);
  ASSERT_EQ(d.w, 2);
  ASSERT_EQ(d.h, 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(d.pix[static_cast<std::size_t>(k)], flat.pix[static_cast<std::size_t>(k % 4)]);
}

}  // namespace
}  // namespace lw
