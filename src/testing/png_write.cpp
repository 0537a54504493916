#include "testing/png_write.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace lw::testing {

namespace {

void writePng(const std::filesystem::path& path, int w, int h, int colorType, int depth, const std::uint8_t* rows,
              std::size_t rowBytes) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("png write failed");
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<std::uint8_t*>(rows + rowBytes * static_cast<std::size_t>(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

}  // namespace

void writeGray8Png(const std::filesystem::path& path, int w, int h, const std::vector<std::uint8_t>& pix) {
  writePng(path, w, h, PNG_COLOR_TYPE_GRAY, 8, pix.data(), static_cast<std::size_t>(w));
}

void writeGray16Png(const std::filesystem::path& path, int w, int h, const std::vector<std::uint16_t>& pix) {
  std::vector<std::uint8_t> be(pix.size() * 2);
  for (std::size_t i = 0; i < pix.size(); ++i) {
    be[2 * i] = static_cast<std::uint8_t>(pix[i] >> 8);
    be[2 * i + 1] = static_cast<std::uint8_t>(pix[i] & 0xff);
  }
  writePng(path, w, h, PNG_COLOR_TYPE_GRAY, 16, be.data(), static_cast<std::size_t>(w) * 2);
}

void writeRgba8Png(const std::filesystem::path& path, int w, int h, const std::vector<std::uint8_t>& rgba) {
  writePng(path, w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba.data(), static_cast<std::size_t>(w) * 4);
}

}  // namespace lw::testing
