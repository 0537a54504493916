// Scene titles: square-cell capitals of a built-in seven-row bitmap font, centred across the frame, with an
// entry style, a height, a colour and a soft drop shadow. The same font, block painter and measure write
// the labels of the calibration diagrams.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "project/project.h"
#include "render/frame.h"
#include "show/timeline/transitions.h"

namespace lw {

// One glyph: seven rows of "#" (filled) and "." (empty) cells, top row first.
using TitleGlyph = std::array<std::string_view, 7>;

// The glyph table (46 glyphs), built on first use and never changed afterwards.
const std::unordered_map<char32_t, TitleGlyph>& titleFont();

struct RGB8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const RGB8&) const = default;
};

// The offered values of the four title fields with their timeline labels, in the timeline's order.
inline constexpr std::array<TimelineChoice, 4> titleAnimChoices{{{"", "Title style: still"},
                                                                 {"fade", "Title style: fade in"},
                                                                 {"rise", "Title style: rise up"},
                                                                 {"type", "Title style: typewriter"}}};
inline constexpr std::array<TimelineChoice, 3> titlePosChoices{{{"", "Title position: high"},
                                                                {"mid", "Title position: middle"},
                                                                {"low", "Title position: low"}}};
inline constexpr std::array<TimelineChoice, 6> titleColorChoices{{{"", "Title color: warm white"},
                                                                  {"amber", "Title color: amber"},
                                                                  {"green", "Title color: haunted green"},
                                                                  {"red", "Title color: blood red"},
                                                                  {"blue", "Title color: moon blue"},
                                                                  {"violet", "Title color: violet"}}};

// The cleaned title (only glyph characters, so plain ASCII): capitals, at most one "|" (never first), at most 42 glyphs.
std::string titleClean(std::string_view text);
// Width in pixels of the characters at a cell size; characters without a glyph add nothing.
std::int64_t titleMeasure(std::string_view text, std::int64_t cell);
// Entry progress 0..1 of the anim at time t.
double titleProgress(std::string_view anim, double t);
// How many of n characters show at time t.
std::int64_t titleShown(std::string_view anim, std::int64_t n, double t);
// The colour of a name; warm white for any other name.
RGB8 titleColorRGB(std::string_view name);
// The cell size in pixels for a frame height.
std::int64_t titleCell(std::int64_t frameH);

// Blends a size x size square at (left, top) in the colour at opacity alpha; parts outside are skipped.
void titleBlock(Frame& f, std::int64_t left, std::int64_t top, std::int64_t size, RGB8 c, double alpha);
// One line of characters (all in the font) centred across the frame with its top edge at row top.
void titleLine(Frame& f, std::string_view chars, std::int64_t cell, std::int64_t top, std::string_view color,
               double alpha);
// Paints a title at scene time t.
void titleOverlay(Frame& f, std::string_view title, std::string_view anim, std::string_view pos,
                  std::string_view color, double t);
// The player's service: the scene's title at scene time t.
void sceneTitleOverlay(Frame& f, const Scene& sc, double t);

}  // namespace lw
