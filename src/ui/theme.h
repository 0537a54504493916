// The control window's drawing toolkit: the colour theme with its three skins, the UI scale that turns
// layout lengths into pixels, the four UI fonts and a cache of further sizes, text measuring and drawing
// with shrink-to-fit and ellipsis, and rounded rectangles. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

namespace lw {

// A UI font: size in pixels (already scaled) and weight (400 normal, 600 and above drawn bold).
struct UiFont {
  double px = 15;
  int weight = 400;
  bool operator==(const UiFont&) const = default;
};
FontSpec fontSpec(const UiFont& f);

// Colour value with red in the low byte.
constexpr std::uint32_t rgbc(int r, int g, int b) {
  return static_cast<std::uint32_t>(r & 255) | static_cast<std::uint32_t>(g & 255) << 8 |
         static_cast<std::uint32_t>(b & 255) << 16;
}

struct Theme {
  Rgb colBg, colPanel, colPanel2, colBorder, colText, colDim, colAccent, colAccentHi, colButton, colButtonHi;
};
inline constexpr Rgb colBad{255, 90, 95}, colGood{61, 220, 151}, colWarn{255, 184, 76};
inline constexpr Rgb ctlBgColour{24, 26, 33};
// The skins as listed to the user, by index.
inline constexpr const char* kSkinNames[3] = {"Skin: Midnight (default)", "Skin: Paper (light)",
                                              "Skin: Neon (high contrast)"};

// The current skin's colours.
const Theme& theme();
// 1 Paper, 2 Neon, any other value Midnight.
void applySkin(int skin);

// The UI scale (display DPI / 96) and the four UI fonts.
double uiScale();
void setUiScale(double s);  // tests and start-up
struct UiFonts {
  UiFont fontBody{15, 400}, fontSmall{13, 400}, fontBold{15, 600}, fontTitle{20, 700};
};
const UiFonts& uiFonts();

// n x uiScale + 0.5, truncated toward zero.
int sc(int n);
// Reads the scale from the screen's DPI (0 or below 96 keeps 1.0) and makes the fonts at factor 1.
void uiInit(int screenDpi);
// Remakes the four fonts at round(sc(size) x factor).
void uiFontBoost(double factor);
// Adopts a new display DPI (see the rules in theme.cpp); logs the new scale when it changes.
void uiRescale(int dpi, bool bigText);
// A font of that size and weight at the scale of its first use (cached for the process).
UiFont fitFont(int size, int weight);

// Draw-text flags.
namespace dt {
inline constexpr unsigned Center = 1, VCenter = 4, WordBreak = 16, SingleLine = 32, EndEllipsis = 32768;
}

// Text measuring and drawing agree: both go through the canvas's text layout.
int textW(Canvas& c, std::string_view text, const UiFont& f);
int textH(std::string_view text, const UiFont& f, int width);  // word-wrapped height
int textLineH(Canvas& c, const UiFont& f);                      // height of "Ag"
// Lines of a word-wrapped text from word widths alone.
int wrapCountPure(std::string_view text, int width, int spaceW, const std::function<int(std::string_view)>& measure);
void text(Canvas& c, std::string_view s, int l, int t, int r, int b, const UiFont& f, Rgb colour, unsigned flags);
// One line in the first font of the list that fits (the last when none does), cut with "…" when even
// that one is too wide.
void textFit(Canvas& c, std::string_view s, int l, int t, int r, int b, Rgb colour, bool centre,
             const std::vector<UiFont>& fonts);
// The standard shrink list: body, small, size 12, size 11.
std::vector<UiFont> standardFonts();

// Rounded rectangle l, t .. r, b with a one-pixel border.
void fillRR(Canvas& c, int l, int t, int r, int b, int radius, Rgb fill, Rgb border);
void fillRect(Canvas& c, int l, int t, int r, int b, Rgb colour);

// Whether part occurs in s; the empty part always does.
bool contains(std::string_view s, std::string_view part);

// Back to the start-up look: Midnight, scale 1, fonts at factor 1, empty font cache.
void resetThemeForTesting();

}  // namespace lw
