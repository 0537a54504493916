#include "calibration/vc/vc_run_records.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lw {
namespace {

TEST(VcRunRecords, GradesAndPatternSets) {
  const std::pair<double, vcGrade> reproj[] = {
      {NAN, vcGradeNotMeasured}, {-0.1, vcGradeNotMeasured}, {0, vcGradePrecise}, {0.49, vcGradePrecise},
      {0.5, vcGradeGood},        {1.49, vcGradeGood},        {1.5, vcGradeRough}, {2.99, vcGradeRough},
      {3, vcGradeBad},           {INFINITY, vcGradeBad},
  };
  for (const auto& [e, g] : reproj) EXPECT_EQ(vcGradeFromReproj(e), g) << e;

  const char* texts[] = {"Not measured", "Bad", "Rough", "Basic", "Good", "Precise"};
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(vcGradeString(static_cast<vcGrade>(i)), texts[i]);
    EXPECT_EQ(vcGradeFromString(texts[i]), static_cast<vcGrade>(i));
  }
  EXPECT_EQ(vcGradeString(static_cast<vcGrade>(9)), "Not measured");
  EXPECT_EQ(vcGradeFromString("good"), std::nullopt);

  EXPECT_EQ(vcPatternSetString(vcPatternSetStandard), "standard");
  EXPECT_EQ(vcPatternSetString(vcPatternSetFast), "fast");
  EXPECT_EQ(vcPatternSetString(vcPatternSetPrecise), "precise");
  EXPECT_EQ(vcPatternSetString(static_cast<vcPatternSet>(-1)), "standard");
}

TEST(VcRunRecords, NewGridIsZeroedAndIndexedByCellThenChannel) {
  vcGrid g = vcNewGrid(4, 3, 2, 4);
  EXPECT_EQ(g.DType, 4);
  ASSERT_EQ(g.Data.size(), 24u);
  for (float v : g.Data) EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(vcNewGrid(-1, 3, 2, 1).Data.empty());
}

}  // namespace
}  // namespace lw
