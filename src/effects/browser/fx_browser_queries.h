// The All Effects page's queries over the effect catalogue: tag chips, the filtered and ranked rows for a
// search box, a chip and the favourites, and a small thumbnail of one effect. Stateless; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/core/fx_catalog.h"

namespace lw {

// "All", "Favorites", then every distinct tag word of the visible rows in ascending byte order.
std::vector<std::string> fxTagList(std::span<const fxInfo> catalog);
std::vector<std::string> fxTagList();

// Visible rows whose lower-cased name + " " + tags hold every lower-cased query word and that pass the
// chip ("" and "All": any; "Favorites": ids in favs; else a whole-word, case-sensitive tag match); ranked
// by name hits (stable) when the query has words.
std::vector<fxInfo> fxFilter(std::span<const fxInfo> catalog, std::string_view query, std::string_view tag,
                             std::span<const std::string> favs);
std::vector<fxInfo> fxFilter(std::string_view query, std::string_view tag, std::span<const std::string> favs);

// How many of the (lower-case) words occur in the lower-cased name, each counted once.
int fxNameHits(std::string_view name, std::span<const std::string> words);

// One colour channel to a byte: 0 at or below 0, 255 at or above 1, else trunc(x * 255 + 0.5).
std::uint8_t to8(float x);

// A thumbnail in the frame layout: B, G, R, 255 per pixel, rows top-down.
struct fxThumbImage {
  std::int64_t W = 0, H = 0;
  std::vector<std::uint8_t> Pix;
};

// The effect at scene time 3.3 s in colour hex (fallback orange) over black. Sizes outside 1..1024 give
// an empty image.
fxThumbImage fxThumb(std::string_view id, std::string_view hex, int width, int height);

}  // namespace lw
