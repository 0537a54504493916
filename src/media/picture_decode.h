// Content pictures: PNG (8- and 16-bit), JPEG, GIF (first frame) and WebP, recognised by their content and
// converted to one in-memory form, 8-bit RGBA with premultiplied (or, on request, straight) alpha. The pixel cap is checked from the
// header before any pixel buffer is allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "media/png_decode.h"

namespace lw {

// An RGBA raster, origin at (0, 0): R, G, B, A per pixel with colour premultiplied by alpha.
struct RGBAPicture {
  std::int64_t w = 0, h = 0;
  std::int64_t stride = 0;  // bytes per row, 4·w
  std::vector<std::uint8_t> pix;
  const std::uint8_t* at(std::int64_t x, std::int64_t y) const {
    return pix.data() + static_cast<std::size_t>(y * stride + x * 4);
  }
};

// Full-range JPEG conversion of one YCbCr sample.
void ycbcrFullRGB(std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b);

// How colour relates to alpha in a decoded picture. Straight: as stored; premultiplied: colour scaled by
// alpha on the 16-bit scale, the high byte kept. Opaque pictures are the same in both.
enum class AlphaForm { Premultiplied, Straight };

// The one picture decoder: PNG, JPEG (full-range YCbCr converted here, chroma repeated across its block;
// CMYK and YCCK through their inverted inks), GIF's first frame and WebP, recognised by their content.
Result<RGBAPicture> decodePicture(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kMaxDecodePixels,
                                  AlphaForm alpha = AlphaForm::Premultiplied);

struct JpegHeader {
  std::int64_t w = 0, h = 0;
  bool cmyk = false;  // stored as CMYK or YCCK
};
// The size and colour model of a JPEG, from its header alone.
Result<JpegHeader> readJpegHeader(std::span<const std::uint8_t> bytes);

// The RGBA form of a decoded PNG (any kind and depth), from its samples or from libpng's rows.
RGBAPicture rgbaFromPng(const PngImage& img, AlphaForm alpha = AlphaForm::Premultiplied);
RGBAPicture rgbaFromPngRows(const PngRows& rows, AlphaForm alpha = AlphaForm::Premultiplied);

// One byte per pixel, row-major, the picture's alpha; none when every pixel is fully opaque.
std::optional<std::vector<std::uint8_t>> alphaPlane(const RGBAPicture& pic);

// Bilinear (tent) reduction to w x h; the filter widens with the reduction so every source pixel counts.
RGBAPicture downscaleRGBA(const RGBAPicture& src, std::int64_t w, std::int64_t h);

}  // namespace lw
