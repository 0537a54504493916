#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camera/camera_session.h"
#include "media/camera_frames.h"
#include "platform/camera_device.h"

namespace lw {
namespace {

// Independent reference of the limited-range BT.601 conversion, in floating point, rounded.
void ref601(int y, int cb, int cr, std::uint8_t* bgr) {
  const double l = 255.0 / 219.0 * (y - 16);
  const double u = cb - 128, v = cr - 128;
  auto c = [](double x) { return std::uint8_t(std::min(255.0, std::max(0.0, std::floor(x + 0.5)))); };
  bgr[0] = c(l + 2.018 * u);
  bgr[1] = c(l - 0.391 * u - 0.813 * v);
  bgr[2] = c(l + 1.596 * v);
}

std::uint8_t pat(int x, int y, int k) { return std::uint8_t((x * 37 + y * 11 + k * 53 + x * y) & 0xFF); }

TEST(CameraConvert, PackedFormatsHonourRowStridesAndChroma) {
  const int w = 6, h = 4;
  for (int pad : {0, 4, 10}) {
    const int bpl = 2 * w + pad;
    std::vector<std::uint8_t> yuyv(std::size_t(bpl) * h, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 2 * w; ++x) yuyv[std::size_t(y) * bpl + x] = pat(x, y, 1);
    std::vector<std::uint8_t> out(std::size_t(w) * h * 3);
    ASSERT_TRUE(yuyvToBGR(yuyv, w, h, bpl, out.data())) << pad;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = &yuyv[std::size_t(y) * bpl + std::size_t(x / 2) * 4];
        std::uint8_t want[3];
        ycbcr601ToBGR(p[(x % 2) * 2], p[1], p[3], want);
        EXPECT_EQ(0, std::memcmp(want, &out[(std::size_t(y) * w + x) * 3], 3)) << pad << " " << x << "," << y;
        std::uint8_t approx[3];
        ref601(p[(x % 2) * 2], p[1], p[3], approx);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(int(approx[c]), int(want[c]), 1);
      }
    }
    const int nbpl = w + pad;
    std::vector<std::uint8_t> nv12(std::size_t(nbpl) * h * 3 / 2, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) nv12[std::size_t(y) * nbpl + x] = pat(x, y, 2);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w; ++x) nv12[std::size_t(h) * nbpl + std::size_t(y) * nbpl + x] = pat(x, y, 3);
    ASSERT_TRUE(nv12ToBGR(nv12, w, h, nbpl, out.data()));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* uv = &nv12[std::size_t(h) * nbpl + std::size_t(y / 2) * nbpl + std::size_t(x / 2) * 2];
        std::uint8_t want[3];
        ycbcr601ToBGR(nv12[std::size_t(y) * nbpl + x], uv[0], uv[1], want);
        EXPECT_EQ(0, std::memcmp(want, &out[(std::size_t(y) * w + x) * 3], 3));
      }
    }
  }
  std::uint8_t px[3];
  ycbcr601ToBGR(235, 128, 128, px);
  EXPECT_EQ(px[0], 255);
  ycbcr601ToBGR(16, 128, 128, px);
  EXPECT_EQ(px[2], 0);
  std::vector<std::uint8_t> out(24);
  EXPECT_FALSE(yuyvToBGR(std::vector<std::uint8_t>(10), 4, 2, 8, out.data()));  // short frame
}

std::vector<std::uint8_t> encodeJpeg(int w, int h, const std::vector<std::uint8_t>& rgb) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  c.comp_info[0].h_samp_factor = 2;  // 4:2:2 as UVC cameras send
  c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[std::size_t(y) * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

std::vector<std::uint8_t> libjpegDecode(const std::vector<std::uint8_t>& jpg) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpg.data(), (unsigned long)jpg.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<std::uint8_t> rgb(std::size_t(d.output_width) * d.output_height * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = &rgb[std::size_t(d.output_scanline) * d.output_width * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return rgb;
}

// Removes every DHT segment (as many UVC cameras send their frames).
std::vector<std::uint8_t> stripHuffman(const std::vector<std::uint8_t>& j) {
  std::vector<std::uint8_t> out(j.begin(), j.begin() + 2);
  std::size_t i = 2;
  while (i + 4 <= j.size() && j[i] == 0xFF) {
    const std::uint8_t m = j[i + 1];
    const std::size_t len = std::size_t(j[i + 2]) << 8 | j[i + 3];
    if (m == 0xDA) break;
    if (m != 0xC4) out.insert(out.end(), j.begin() + std::ptrdiff_t(i), j.begin() + std::ptrdiff_t(i + 2 + len));
    i += 2 + len;
  }
  out.insert(out.end(), j.begin() + std::ptrdiff_t(i), j.end());
  return out;
}

TEST(CameraConvert, MjpegMatchesLibjpegWithAndWithoutHuffmanTables) {
  const int w = 64, h = 48;
  std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rgb[(std::size_t(y) * w + x) * 3 + c] = std::uint8_t(20 + x + y / 2 + c * 40);
  const auto jpg = encodeJpeg(w, h, rgb);
  const auto ref = libjpegDecode(jpg);
  const auto bare = stripHuffman(jpg);
  ASSERT_LT(bare.size(), jpg.size());
  for (const auto* frame : {&jpg, &bare}) {
    RawFrame f{kFmtMJPG, w, h, 0, *frame, 0};
    std::vector<std::uint8_t> bgr, gray;
    ASSERT_TRUE(camConvert(f, 0, bgr, gray));
    int worst = 0;
    for (std::size_t p = 0; p < std::size_t(w) * h; ++p)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(bgr[p * 3 + c]) - int(ref[p * 3 + 2 - c])));
    EXPECT_LE(worst, 2);
  }
  RawFrame broken{kFmtMJPG, w, h, 0, std::span<const std::uint8_t>(jpg.data(), 40), 0};
  std::vector<std::uint8_t> bgr, gray;
  EXPECT_FALSE(camConvert(broken, 0, bgr, gray));
}

TEST(CameraConvert, GreyChannelsAndCompatibilityFormulas) {
  const std::uint8_t px[3] = {10, 20, 30};  // blue, green, red
  RawFrame f{kFmtBGR3, 1, 1, 3, px, 0};
  std::vector<std::uint8_t> bgr, gray;
  struct {
    int ch, want;
  } chans[] = {{0, 21}, {7, 21}, {1, 30}, {2, 20}, {3, 10}};
  for (auto c : chans) {
    ASSERT_TRUE(camConvert(f, c.ch, bgr, gray));
    EXPECT_EQ(gray[0], c.want) << c.ch;
  }
  // 24-bit rows: a positive height is bottom-up, a negative one top-down.
  const std::uint8_t two[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(vfwConvert(0, 24, 1, 2, two, 6, bgr, gray));
  EXPECT_EQ(bgr[0], 4);
  EXPECT_EQ(gray[0], (30 * 6 + 59 * 5 + 11 * 4) / 100);
  ASSERT_TRUE(vfwConvert(0, 24, 1, -2, two, 6, bgr, gray));
  EXPECT_EQ(bgr[0], 1);
  EXPECT_FALSE(vfwConvert(0, 24, 1, 2, two, 5, bgr, gray));                 // short
  EXPECT_FALSE(vfwConvert(0x47504A4D, 24, 1, 2, two, 6, bgr, gray));  // MJPG
  const std::uint8_t yuy2a[4] = {128, 128, 128, 128};
  ASSERT_TRUE(vfwConvert(0x32595559, 16, 2, -1, yuy2a, 4, bgr, gray));
  EXPECT_EQ(gray[0], 128);
  EXPECT_EQ(bgr[0], 128);
  EXPECT_EQ(bgr[1], 128);
  EXPECT_EQ(bgr[2], 128);
  const std::uint8_t yuy2b[4] = {0, 128, 0, 255};
  ASSERT_TRUE(vfwConvert(0x32595559, 16, 2, -1, yuy2b, 4, bgr, gray));
  EXPECT_EQ(bgr[0], 0);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[2], 178);
}

}  // namespace
}  // namespace lw
