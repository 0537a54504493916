// A small PNG reader over libpng: palettes and low bit depths are expanded, 8- and 16-bit samples are
// kept as stored, and the stored colour kind is reported so callers can insist on one. Every decode has a
// pixel cap that is checked from the header before anything is allocated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/error.h"

namespace lw {

inline constexpr std::int64_t kMaxDecodePixels = 7680LL * 4320LL;

struct PngImage {
  enum class Kind { Gray, GrayAlpha, RGB, RGBA, Palette };
  Kind kind = Kind::Gray;  // as stored in the file
  int bitDepth = 8;        // as stored in the file (1, 2, 4, 8 or 16)
  std::int64_t w = 0, h = 0;
  // Samples after expansion: channels() per pixel, row-major, values 0..255 (depth 8) or 0..65535
  // (depth 16). Palettes become RGB or RGBA, transparency chunks become an alpha channel, depths
  // below 8 become 8.
  int channels = 1;
  bool sixteen = false;
  std::vector<std::uint16_t> samples;

  // The red value premultiplied by alpha on a 16-bit scale, as a 0..65535 number: the grey level for grey
  // pictures. Callers pass a pixel inside the picture.
  std::uint32_t premulRed16(std::int64_t x, std::int64_t y) const;
  // True for a file stored as plain greyscale of the given depth (no palette, no alpha, no transparency).
  bool isGray(int depth) const { return kind == Kind::Gray && bitDepth == depth && channels == 1; }
};

Result<PngImage> decodePng(std::span<const std::uint8_t> bytes, std::int64_t maxPixels = kMaxDecodePixels);

// Reads and decodes a file; the file is read whole (up to 512 MB).
Result<PngImage> decodePngFile(const std::filesystem::path& path, std::int64_t maxPixels = kMaxDecodePixels);

// Reads a whole file; an error carries the system's reason.
Result<std::vector<std::uint8_t>> readFileCapped(const std::filesystem::path& path, std::uintmax_t maxBytes);

}  // namespace lw
