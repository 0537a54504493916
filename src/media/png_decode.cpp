#include "media/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/format.h"

namespace lw {

namespace {

// Everything the libpng callbacks touch lives here, outside the frame that calls setjmp, so a long jump
// out of libpng never skips a destructor.
struct DecodeCtx {
  std::span<const std::uint8_t> in;
  std::size_t at = 0;
  char err[200] = {0};
  std::vector<std::uint8_t> raw;
  std::vector<png_bytep> rows;
  std::int64_t maxPixels = 0;
  bool tooLarge = false;
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, outChannels = 0, outDepth = 0;
};

void onError(png_structp png, png_const_charp msg) {
  auto* c = static_cast<DecodeCtx*>(png_get_error_ptr(png));
  std::snprintf(c->err, sizeof c->err, "%s", msg ? msg : "png error");
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp png, png_bytep out, png_size_t n) {
  auto* c = static_cast<DecodeCtx*>(png_get_io_ptr(png));
  if (n > c->in.size() - c->at) png_error(png, "unexpected end of data");
  std::memcpy(out, c->in.data() + c->at, n);
  c->at += n;
}

// Returns true on success; on failure ctx->err holds the reason.
bool decodeInto(DecodeCtx* c) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, c, onError, onWarning);
  if (!png) {
    std::snprintf(c->err, sizeof c->err, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(c->err, sizeof c->err, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, c, onRead);
  png_read_info(png, info);
  c->w = png_get_image_width(png, info);
  c->h = png_get_image_height(png, info);
  c->depth = png_get_bit_depth(png, info);
  c->colorType = png_get_color_type(png, info);
  if (static_cast<std::int64_t>(c->w) * static_cast<std::int64_t>(c->h) > c->maxPixels) {
    c->tooLarge = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (c->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (c->colorType == PNG_COLOR_TYPE_GRAY && c->depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (c->depth == 16) png_set_swap(png);  // native byte order for the 16-bit copy below
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  c->outChannels = png_get_channels(png, info);
  c->outDepth = png_get_bit_depth(png, info);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  c->raw.assign(rowBytes * c->h, 0);
  c->rows.resize(c->h);
  for (png_uint_32 y = 0; y < c->h; ++y) c->rows[y] = c->raw.data() + rowBytes * y;
  png_read_image(png, c->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::uint32_t PngImage::premulRed16(std::int64_t x, std::int64_t y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
                        static_cast<std::size_t>(channels);
  auto s16 = [&](std::size_t k) -> std::uint32_t {
    const std::uint32_t v = samples[k];
    return sixteen ? v : v * 0x101u;
  };
  switch (channels) {
    case 1:
    case 3:
      return s16(i);
    case 2:
      return s16(i) * s16(i + 1) / 0xffffu;
    default:
      return s16(i) * s16(i + 3) / 0xffffu;
  }
}

Result<PngImage> decodePng(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  auto ctx = std::make_unique<DecodeCtx>();
  ctx->in = bytes;
  ctx->maxPixels = maxPixels;
  if (!decodeInto(ctx.get())) {
    if (ctx->tooLarge) {
      return fail(format("png: %dx%d picture is larger than the %d-pixel cap", static_cast<std::int64_t>(ctx->w),
                         static_cast<std::int64_t>(ctx->h), maxPixels));
    }
    return fail(format("png: %s", ctx->err));
  }
  PngImage img;
  img.w = ctx->w;
  img.h = ctx->h;
  img.bitDepth = ctx->depth;
  switch (ctx->colorType) {
    case PNG_COLOR_TYPE_GRAY: img.kind = PngImage::Kind::Gray; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: img.kind = PngImage::Kind::GrayAlpha; break;
    case PNG_COLOR_TYPE_RGB: img.kind = PngImage::Kind::RGB; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: img.kind = PngImage::Kind::RGBA; break;
    default: img.kind = PngImage::Kind::Palette; break;
  }
  img.channels = ctx->outChannels;
  img.sixteen = ctx->outDepth == 16;
  const std::size_t n = static_cast<std::size_t>(img.w) * static_cast<std::size_t>(img.h) *
                        static_cast<std::size_t>(img.channels);
  img.samples.resize(n);
  if (img.sixteen) {
    std::memcpy(img.samples.data(), ctx->raw.data(), n * 2);
  } else {
    for (std::size_t i = 0; i < n; ++i) img.samples[i] = ctx->raw[i];
  }
  return img;
}

Result<std::vector<std::uint8_t>> readFileCapped(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(format("open %s: %s", path.string(), std::strerror(errno)));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return fail(format("read %s: cannot tell its size", path.string()));
  if (static_cast<std::uintmax_t>(size) > maxBytes) {
    return fail(format("read %s: %d bytes is over the %d-byte cap", path.string(), static_cast<std::int64_t>(size),
                       static_cast<std::int64_t>(maxBytes)));
  }
  in.seekg(0);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
    return fail(format("read %s: short read", path.string()));
  }
  return out;
}

Result<PngImage> decodePngFile(const std::filesystem::path& path, std::int64_t maxPixels) {
  auto bytes = readFileCapped(path, 512u << 20);
  if (!bytes) return std::unexpected(bytes.error());
  return decodePng(*bytes, maxPixels);
}

}  // namespace lw
