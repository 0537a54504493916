// Content pictures: PNG (8- and 16-bit), JPEG, GIF (first frame) and WebP, recognised by their content and
// converted to one in-memory form, 8-bit RGBA with premultiplied alpha. The pixel cap is checked from the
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

Result<RGBAPicture> decodePicture(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kMaxDecodePixels);

// The premultiplied RGBA form of a decoded PNG (any kind and depth).
RGBAPicture rgbaFromPng(const PngImage& img);

// One byte per pixel, row-major, the picture's alpha; none when every pixel is fully opaque.
std::optional<std::vector<std::uint8_t>> alphaPlane(const RGBAPicture& pic);

// Bilinear (tent) reduction to w x h; the filter widens with the reduction so every source pixel counts.
RGBAPicture downscaleRGBA(const RGBAPicture& src, std::int64_t w, std::int64_t h);

}  // namespace lw
