#include "media/picture_codec.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "base/format.h"

namespace lw {
namespace {

bool isPNG(std::string_view b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool isJPEG(std::string_view b) { return b.size() >= 3 && std::memcmp(b.data(), "\xff\xd8\xff", 3) == 0; }

// libjpeg reports errors through a callback that must not return; it jumps back to the call site.
struct JpegErr {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char msg[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->msg);
  std::longjmp(e->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Decodes (or, with out == nullptr, only reads the header of) a JPEG. Keeps to plain data between
// setjmp and longjmp so no destructor is skipped.
bool jpegRun(std::string_view bytes, int* w, int* h, std::uint8_t* out, std::int64_t outLen, char* msg) {
  jpeg_decompress_struct cinfo;
  JpegErr err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = &jpegFail;
  err.mgr.emit_message = &jpegQuiet;
  err.msg[0] = 0;
  if (setjmp(err.jump)) {
    std::snprintf(msg, JMSG_LENGTH_MAX, "jpeg: %.180s", err.msg);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  *w = static_cast<int>(cinfo.image_width);
  *h = static_cast<int>(cinfo.image_height);
  if (out) {
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
      std::snprintf(msg, JMSG_LENGTH_MAX, "jpeg: CMYK pictures are not supported");
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const std::int64_t stride = static_cast<std::int64_t>(*w) * 4;
    if (static_cast<int>(cinfo.output_width) != *w || static_cast<int>(cinfo.output_height) != *h ||
        stride * *h > outLen) {
      std::snprintf(msg, JMSG_LENGTH_MAX, "jpeg: unexpected output size");
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool jpegEncodeRun(const StraightPicture& pic, int quality, unsigned char** buf, unsigned long* len, char* msg) {
  jpeg_compress_struct cinfo;
  JpegErr err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = &jpegFail;
  err.mgr.emit_message = &jpegQuiet;
  if (setjmp(err.jump)) {
    std::snprintf(msg, JMSG_LENGTH_MAX, "jpeg: %.180s", err.msg);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buf, len);
  cinfo.image_width = static_cast<JDIMENSION>(pic.width);
  cinfo.image_height = static_cast<JDIMENSION>(pic.height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(pic.width) * 4;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(pic.px.data()) + stride * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

Status checkSize(const StraightPicture& pic) {
  if (pic.width < 1 || pic.height < 1 ||
      pic.px.size() != static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4) {
    return fail("picture: bad size");
  }
  return {};
}

}  // namespace

Result<PictureHeader> readPictureHeader(std::string_view bytes) {
  if (isPNG(bytes)) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
      std::string msg = format("png: %s", img.message);
      png_image_free(&img);
      return fail(msg);
    }
    PictureHeader h{PictureFormat::PNG, static_cast<int>(img.width), static_cast<int>(img.height)};
    png_image_free(&img);
    if (img.width > 0x7fffffffu || img.height > 0x7fffffffu) return fail("png: picture too large");
    return h;
  }
  if (isJPEG(bytes)) {
    int w = 0, h = 0;
    char msg[JMSG_LENGTH_MAX] = {0};
    if (!jpegRun(bytes, &w, &h, nullptr, 0, msg)) return fail(msg);
    return PictureHeader{PictureFormat::JPEG, w, h};
  }
  return fail("picture: unknown format");
}

Result<StraightPicture> decodePicture(std::string_view bytes, std::int64_t maxPixels) {
  auto hdr = readPictureHeader(bytes);
  if (!hdr) return fail(hdr.error());
  const std::int64_t w = hdr->width, h = hdr->height;
  if (w < 1 || h < 1) return fail("picture: no dimensions");
  if (w > maxPixels || h > maxPixels / w) return fail(format("picture: more than %d pixels", maxPixels));
  StraightPicture pic;
  pic.width = static_cast<int>(w);
  pic.height = static_cast<int>(h);
  pic.px.assign(static_cast<std::size_t>(w * h * 4), 0);
  if (hdr->format == PictureFormat::PNG) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
      std::string msg = format("png: %s", img.message);
      png_image_free(&img);
      return fail(msg);
    }
    img.format = PNG_FORMAT_RGBA;
    if (static_cast<std::int64_t>(img.width) != w || static_cast<std::int64_t>(img.height) != h) {
      png_image_free(&img);
      return fail("png: header changed");
    }
    if (!png_image_finish_read(&img, nullptr, pic.px.data(), static_cast<png_int_32>(w * 4), nullptr)) {
      std::string msg = format("png: %s", img.message);
      png_image_free(&img);
      return fail(msg);
    }
    png_image_free(&img);
    return pic;
  }
  int jw = 0, jh = 0;
  char msg[JMSG_LENGTH_MAX] = {0};
  if (!jpegRun(bytes, &jw, &jh, pic.px.data(), static_cast<std::int64_t>(pic.px.size()), msg)) return fail(msg);
  return pic;
}

Result<std::string> encodeJPEG(const StraightPicture& pic, int quality) {
  if (auto ok = checkSize(pic); !ok) return fail(ok.error());
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  char msg[JMSG_LENGTH_MAX] = {0};
  const bool ok = jpegEncodeRun(pic, quality, &buf, &len, msg);
  std::string out;
  if (ok && buf) out.assign(reinterpret_cast<const char*>(buf), len);
  std::free(buf);
  if (!ok) return fail(msg);
  return out;
}

Result<std::string> encodePNG(const StraightPicture& pic) {
  if (auto ok = checkSize(pic); !ok) return fail(ok.error());
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(pic.width);
  img.height = static_cast<png_uint_32>(pic.height);
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(img, size, 0, pic.px.data(), 0, nullptr)) {
    std::string msg = format("png: %s", img.message);
    png_image_free(&img);
    return fail(msg);
  }
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, pic.px.data(), 0, nullptr)) {
    std::string msg = format("png: %s", img.message);
    png_image_free(&img);
    return fail(msg);
  }
  out.resize(size);
  return out;
}

}  // namespace lw
