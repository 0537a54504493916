// Coverage masks of surface plans: one byte per pixel, 0 outside and 255 inside. The mask picture with its
// bilinear sample, polygon filling, the calibration residual, erosion, the feather blur, the cut-out pass
// across all plans, the bounding quad, and the small integer helpers shared by the whole program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/homography.h"
#include "base/point.h"
#include "project/project.h"

namespace lw {

struct plan;
struct PngImage;

inline std::int64_t maxi(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
inline std::int64_t mini(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
inline std::int64_t clampi(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct maskImg {
  std::vector<std::uint8_t> pix;  // w·h, row-major
  std::int64_t w = 0, h = 0;

  // Bilinear, pixel centres at integer positions; taps outside the picture read 0; v + 0.5 truncated.
  // A non-finite position reads 0.
  std::uint8_t sample(double x, double y) const;
};

// The mask of a decoded picture: the high byte of the alpha-premultiplied 16-bit red value (the grey level
// of a grey picture).
maskImg maskImgFromPng(const PngImage& img);

// True for the classes whose visible surfaces cut their area out of surfaces with cut-outs on.
bool isCutoutClass(std::string_view cls);

// Even-odd scanline fill at pixel centres of a polygon in frame pixels into a w x h mask whose top-left
// pixel is frame pixel (x0, y0). Sets covered pixels to 255 and never clears. Non-finite crossings are
// skipped.
void fillPoly(std::span<std::uint8_t> mask, std::int64_t w, std::int64_t h, std::span<const Pt> poly, std::int64_t x0,
              std::int64_t y0);

// Root mean square distance in normalised projector units between h applied to each pair's camera point
// and its projector point; 0 unless the map is a "camera" map with at least 4 pairs.
double rmsPx(const MapCfg& m, const Homography& h);

// The erosion radius of a picture mask: round-half-away(px) + e0, capped at 8; a non-finite px counts as
// the cap. 0 or less means no erosion.
std::int64_t erodeRadius(double px, std::int64_t e0);

// Square minimum filter of side 2r+1 in place; windows reaching outside the box give 0.
void erodeMask(std::span<std::uint8_t> mask, std::int64_t w, std::int64_t h, std::int64_t r);

// Sliding minimum of one line with window 2r+1 (0 where the window leaves the line). g and s are scratch
// lines of at least n bytes; dst may be src.
void minSlide1D(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n, std::int64_t r, std::uint8_t* g,
                std::uint8_t* s);

// Box blur of radius r in place, edges repeated, integer means truncated; nothing for r < 1.
void boxBlur(std::span<std::uint8_t> mask, std::int64_t w, std::int64_t h, std::int64_t r);

// Every plan's mask becomes its base with the overlapping cutters' bases taken out.
void applyCutouts(std::vector<plan>& plans);

// (min x, min y), (max x, min y), (max x, max y), (min x, max y); NaN propagates; an empty polygon gives
// the corners of the ±1e9 start values.
std::array<Pt, 4> bboxQuadOf(std::span<const Pt> poly);

}  // namespace lw
