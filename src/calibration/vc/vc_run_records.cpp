#include "calibration/vc/vc_run_records.h"

#include <cmath>

namespace lw {

vcGrid vcNewGrid(std::int64_t w, std::int64_t h, std::int64_t c, std::uint8_t dtype) {
  vcGrid g;
  g.W = w < 0 ? 0 : w;
  g.H = h < 0 ? 0 : h;
  g.C = c < 0 ? 0 : c;
  g.DType = dtype;
  g.Data.assign(static_cast<std::size_t>(g.W * g.H * g.C), 0.0f);
  return g;
}

namespace {
constexpr std::string_view kGradeText[] = {"Not measured", "Bad", "Rough", "Basic", "Good", "Precise"};
}

std::string_view vcGradeString(vcGrade g) {
  const int i = static_cast<int>(g);
  if (i < 0 || i > 5) return kGradeText[0];
  return kGradeText[i];
}

std::optional<vcGrade> vcGradeFromString(std::string_view text) {
  for (int i = 0; i <= 5; ++i) {
    if (kGradeText[i] == text) return static_cast<vcGrade>(i);
  }
  return std::nullopt;
}

vcGrade vcGradeFromReproj(double errPx) {
  if (std::isnan(errPx) || errPx < 0) return vcGradeNotMeasured;
  if (errPx < 0.5) return vcGradePrecise;
  if (errPx < 1.5) return vcGradeGood;
  if (errPx < 3) return vcGradeRough;
  return vcGradeBad;
}

std::string_view vcPatternSetString(vcPatternSet s) {
  switch (s) {
    case vcPatternSetFast:
      return "fast";
    case vcPatternSetPrecise:
      return "precise";
    default:
      return "standard";
  }
}

}  // namespace lw
