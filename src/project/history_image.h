// Small in-memory pictures for outline history thumbnails: RGBA pixels, PNG encode and decode, and a
// decoder for room photos (JPEG or PNG). Decoding refuses pictures above a pixel cap before allocating.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lw {

// W x H pixels, 4 bytes each (red, green, blue, alpha), rows top-down without padding.
struct RgbaImage {
  int W = 0, H = 0;
  std::vector<std::uint8_t> Pix;

  static RgbaImage filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  std::uint8_t* at(int x, int y) { return Pix.data() + (static_cast<std::size_t>(y) * W + x) * 4; }
  const std::uint8_t* at(int x, int y) const { return Pix.data() + (static_cast<std::size_t>(y) * W + x) * 4; }
};

// The largest picture the history decoders accept (width x height).
inline constexpr std::uint64_t kMaxHistoryPicturePixels = 64ull * 1024 * 1024;

Result<std::string> encodePNG(const RgbaImage& img);
Result<RgbaImage> decodePNG(std::string_view bytes);
// A JPEG or PNG picture, told apart by its first bytes.
Result<RgbaImage> decodePicture(std::string_view bytes);

}  // namespace lw
