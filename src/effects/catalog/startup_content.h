// Small content tables several families read: the fifty shader demonstration effects, the Zodiru
// category names, the control window's start-up palette and the golden ratio.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct zadeduroSpec {
  std::string ID;    // "ad-01" .. "ad-50"
  std::string Name;  // "01. Voxel Global Illumination"
  int Cat = 0;       // 0..4, ten rows each
  std::string Desc;
};
const std::vector<zadeduroSpec>& zadeduroSpecs();

// The Zodiru category of a category index (0..4); empty outside that range.
std::string_view zodiruCategoryName(int catIdx);

// A colour as the control window stores it: red + 256 green + 65536 blue.
constexpr std::uint32_t paletteColour(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}
// The fourteen palette slots the control window starts with (a skin overwrites most of them later).
const std::array<std::uint32_t, 14>& startupPalette();

// (1 + sqrt 5) / 2, computed once.
double goldenRatio();

}  // namespace lw
