// Reading and writing pictures held in memory: PNG (8 and 16 bits) and JPEG. Decoding checks the size
// in the header against a pixel cap before any pixel buffer is made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace lw {

enum class PictureFormat { PNG, JPEG };

struct PictureHeader {
  PictureFormat format = PictureFormat::PNG;
  int width = 0;
  int height = 0;
};

// 8-bit RGBA, straight (not premultiplied) alpha, rows packed (stride = 4 * width). The renderer keeps its
// own premultiplied form (render/picture_decode.h).
struct StraightPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> px;
};

inline constexpr std::int64_t kDefaultPictureMaxPixels = 40'000'000;

// The format and size from the picture's header, without decoding pixels.
Result<PictureHeader> readPictureHeader(std::string_view bytes);

// Decodes a whole picture; a picture of more than maxPixels pixels is refused before decoding.
Result<StraightPicture> decodePicture(std::string_view bytes, std::int64_t maxPixels = kDefaultPictureMaxPixels);

// JPEG at the given quality (1..100); alpha is dropped.
Result<std::string> encodeJPEG(const StraightPicture& pic, int quality);
// 8-bit RGBA PNG.
Result<std::string> encodePNG(const StraightPicture& pic);

}  // namespace lw
