// Writes small PNG fixtures: 8-bit grey, 16-bit grey and 8-bit RGBA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lw::testing {

void writeGray8Png(const std::filesystem::path& path, int w, int h, const std::vector<std::uint8_t>& pix);
void writeGray16Png(const std::filesystem::path& path, int w, int h, const std::vector<std::uint16_t>& pix);
void writeRgba8Png(const std::filesystem::path& path, int w, int h, const std::vector<std::uint8_t>& rgba);

}  // namespace lw::testing
