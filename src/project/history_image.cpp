#include "project/history_image.h"

#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE

#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

#include "base/format.h"

namespace lw {

RgbaImage RgbaImage::filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  RgbaImage img;
  img.W = w > 0 ? w : 0;
  img.H = h > 0 ? h : 0;
  img.Pix.resize(static_cast<std::size_t>(img.W) * img.H * 4);
  for (std::size_t i = 0; i < img.Pix.size(); i += 4) {
    img.Pix[i] = r;
    img.Pix[i + 1] = g;
    img.Pix[i + 2] = b;
    img.Pix[i + 3] = a;
  }
  return img;
}

namespace {

bool tooLarge(std::uint64_t w, std::uint64_t h) { return w == 0 || h == 0 || w * h > kMaxDecodePixels; }

Status checkSize(std::uint64_t w, std::uint64_t h) {
  if (tooLarge(w, h)) return fail(format("picture size %dx%d is empty or too large", w, h));
  return {};
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// No object with a destructor lives in this frame between setjmp and the end of decoding except `out`,
// which is declared before setjmp and so survives a jump.
Result<RgbaImage> decodeJPEG(std::string_view bytes) {
  RgbaImage out;
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.emit_message = jpegSilence;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return fail(format("jpeg: %s", std::string(err.message)));
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (tooLarge(cinfo.image_width, cinfo.image_height) || cinfo.jpeg_color_space == JCS_CMYK ||
      cinfo.jpeg_color_space == JCS_YCCK) {
    std::uint64_t w = cinfo.image_width, h = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    if (tooLarge(w, h)) return fail(checkSize(w, h).error());
    return fail("jpeg: CMYK pictures are not supported");
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  out.W = static_cast<int>(cinfo.output_width);
  out.H = static_cast<int>(cinfo.output_height);
  out.Pix.resize(static_cast<std::size_t>(out.W) * out.H * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.Pix.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.W * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

}  // namespace

Result<std::string> encodePNG(const RgbaImage& img) {
  if (img.W <= 0 || img.H <= 0 || img.Pix.size() != static_cast<std::size_t>(img.W) * img.H * 4) {
    return fail("png: the picture is empty or malformed");
  }
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = static_cast<png_uint_32>(img.W);
  pi.height = static_cast<png_uint_32>(img.H);
  pi.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&pi, nullptr, &size, 0, img.Pix.data(), 0, nullptr)) {
    return fail(format("png: %s", std::string(pi.message)));
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&pi, out.data(), &size, 0, img.Pix.data(), 0, nullptr)) {
    return fail(format("png: %s", std::string(pi.message)));
  }
  out.resize(size);
  return out;
}

Result<RgbaImage> decodePNG(std::string_view bytes) {
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, bytes.data(), bytes.size())) {
    return fail(format("png: %s", std::string(pi.message)));
  }
  if (auto s = checkSize(pi.width, pi.height); !s) {
    png_image_free(&pi);
    return fail(s.error());
  }
  pi.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.W = static_cast<int>(pi.width);
  out.H = static_cast<int>(pi.height);
  out.Pix.resize(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, out.Pix.data(), 0, nullptr)) {
    std::string msg = pi.message;
    png_image_free(&pi);
    return fail("png: " + msg);
  }
  return out;
}

Result<RgbaImage> decodePicture(std::string_view bytes) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPng, 4) == 0) return decodePNG(bytes);
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return decodeJPEG(bytes);
  }
  return fail("picture: neither JPEG nor PNG");
}

}  // namespace lw
