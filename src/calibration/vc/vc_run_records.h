// Small records the calibration pipeline's run folders and settings share with the measuring stages:
// the grid record, quality grades, the geometry pattern set and the saved projected-ruler measurement.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lw {

// A grid of W x H cells with C channels; channel c of cell (x, y) is Data[(x + y * W) * C + c].
// DType is the element width the grid file stores: 1 = 8-bit, 2 and 3 = 16-bit, 4 = 32-bit float.
struct vcGrid {
  std::int64_t W = 0;
  std::int64_t H = 0;
  std::int64_t C = 0;
  std::uint8_t DType = 0;
  std::vector<float> Data;
};

// A grid of w x h cells with c channels, every value 0. A negative dimension counts as 0.
vcGrid vcNewGrid(std::int64_t w, std::int64_t h, std::int64_t c, std::uint8_t dtype);

// Quality grade; written to files in its text form.
enum vcGrade : int {
  vcGradeNotMeasured = 0,
  vcGradeBad = 1,
  vcGradeRough = 2,
  vcGradeBasic = 3,
  vcGradeGood = 4,
  vcGradePrecise = 5,
};

// "Not measured", "Bad", "Rough", "Basic", "Good", "Precise"; a value outside 0..5 prints "Not measured".
std::string_view vcGradeString(vcGrade g);
// The grade whose text form is exactly text; none for any other text.
std::optional<vcGrade> vcGradeFromString(std::string_view text);

// Grade of a reprojection error in pixels: NaN or negative "Not measured"; below 0.5 "Precise"; below 1.5
// "Good"; below 3 "Rough"; otherwise "Bad".
vcGrade vcGradeFromReproj(double errPx);

// The geometry pattern set.
enum vcPatternSet : int {
  vcPatternSetStandard = 0,
  vcPatternSetFast = 1,
  vcPatternSetPrecise = 2,
};

// "standard", "fast", "precise"; any other value prints "standard".
std::string_view vcPatternSetString(vcPatternSet s);

// The saved projected-ruler measurement of a project (the calibration settings' "projected_ruler" object).
// The fields the scale code reads; the stored keys are given beside each.
struct vcRulerSetting {
  double EdgeM = 0;                      // "top_edge_m": measured top edge of the ruler square, metres
  double HeightM = 0;                    // "left_edge_m" (left out when 0): left edge, wall-grid mode only
  bool Grid = false;                     // "wall_grid" (left out when false)
  std::array<double, 4> Rect{};          // "rect_px": the ruler rectangle when the square was shown
  std::int64_t ProjW = 0;                // "proj_w"
  std::int64_t ProjH = 0;                // "proj_h"
};

}  // namespace lw
