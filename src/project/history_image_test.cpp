#include "project/history_image.h"

#include <gtest/gtest.h>

#include <stdio.h>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace lw {
namespace {

// A baseline JPEG of the picture (alpha dropped), made with the library's own encoder.
std::string encodeJPEG(const RgbaImage& img) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = img.W;
  c.image_height = img.H;
  c.input_components = 4;
  c.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < img.H; ++y) {
    JSAMPROW row = const_cast<std::uint8_t*>(img.at(0, y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(buf), size);
  jpeg_destroy_compress(&c);
  free(buf);
  return out;
}

TEST(HistoryImage, PngRoundTripAndJpegPhotos) {
  RgbaImage img = RgbaImage::filled(16, 8, 200, 40, 40, 255);
  for (int y = 0; y < 8; ++y) {
    for (int x = 8; x < 16; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = 40, p[2] = 200, p[3] = 128;
    }
  }
  auto png = encodePNG(img);
  ASSERT_TRUE(png);
  auto back = decodePicture(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->W, 16);
  EXPECT_EQ(back->H, 8);
  EXPECT_EQ(back->Pix, img.Pix);

  auto jpg = decodePicture(encodeJPEG(img));
  ASSERT_TRUE(jpg);
  ASSERT_EQ(jpg->W, 16);
  const std::uint8_t* left = jpg->at(2, 4);
  const std::uint8_t* right = jpg->at(13, 4);
  EXPECT_NEAR(left[0], 200, 6);
  EXPECT_NEAR(left[2], 40, 6);
  EXPECT_NEAR(right[2], 200, 6);
  EXPECT_EQ(right[3], 255);
}

TEST(HistoryImage, RefusesDamagedHugeAndUnknownPictures) {
  // A valid header announcing 100000 x 100000 pixels: refused before any pixel memory is taken.
  const std::string huge("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00"
                         "\xa8\x52\x0b\xc8\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                         45);
  auto png = encodePNG(RgbaImage::filled(4, 4, 1, 2, 3, 255));
  const std::string jpg = encodeJPEG(RgbaImage::filled(16, 16, 1, 2, 3, 255));
  const std::string cases[] = {huge, png->substr(0, png->size() / 2), jpg.substr(0, 40), "GIF89a", ""};
  for (const std::string& bytes : cases) EXPECT_FALSE(decodePicture(bytes)) << bytes.size();
  EXPECT_FALSE(encodePNG(RgbaImage{}));
}

}  // namespace
}  // namespace lw
