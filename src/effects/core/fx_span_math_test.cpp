// The span kernels' arithmetic against the per-pixel forms it stands for.
#include "effects/core/fx_span_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace lw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The bound is far from the approximation's own error all round the circle, at every scale of the
// arguments, on the axes, diagonals and octant edges where its branches meet.
TEST(FxSpanMath, Atan2NearIsWithinItsBound) {
  std::vector<double> ys, xs;
  for (int i = 0; i < 200000; ++i) {
    const double a = -kPi + 2 * kPi * (i + 0.37) / 200000;
    ys.push_back(std::sin(a)), xs.push_back(std::cos(a));
  }
  for (double s : {1e-300, 1e-12, 1.0, 7.5, 1e200}) {
    for (double y : {0.0, -0.0, 1.0, -1.0, 0.41421356237309503, 0.414213562373095, 2.414213562373095, 1e-17}) {
      for (double x : {1.0, -1.0, 0.0, -0.0, 1.0000000000000002, 0.9999999999999999}) {
        if (y == 0 && x == 0) continue;
        ys.push_back(y * s), xs.push_back(x * s);
      }
    }
  }
  double worst = 0;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    ASSERT_TRUE(atan2NearHolds(ys[i], xs[i])) << ys[i] << "," << xs[i];
    const double want = std::atan2(ys[i], xs[i]), got = atan2Near(ys[i], xs[i]);
    worst = std::max(worst, std::fabs(got - want));
    ASSERT_LT(std::fabs(got - want), 1e-14) << ys[i] << "," << xs[i];
  }
  EXPECT_LT(worst, kAtan2Near / 1000);
}

TEST(FxSpanMath, Atan2NearHoldsOnlyForFiniteNonZeroArguments) {
  const double y[] = {0, -0.0, kNaN, 1, kInf, 1, 1e308, 5e-324};
  const double x[] = {0, 0, 1, kNaN, 1, -kInf, -1e308, 0};
  const bool holds[] = {false, false, false, false, false, false, true, true};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(atan2NearHolds(y[i], x[i]), holds[i]) << i;
}

// The vector loops' cell is fsin's cell: the same table position and an equal turn count, on whole and half
// turns, around 2^52 turns where the rounding trick ends, and for -0, NaN and infinities.
TEST(FxSpanMath, WideCellEqualsTheSineTableCell) {
  std::vector<double> xs = {0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 5e-324, -5e-324, 1e-20, -1e-20};
  const double turn = 2 * kPi;
  for (double k : {0.0, 1.0, -1.0, 0.5, -0.5, 1e6, -1e6, 0x1p51, -0x1p51, 0x1p52, -0x1p52, 0x1p53, -0x1p53}) {
    for (double d : {0.0, 1e-9, -1e-9, 1e-3, -1e-3}) xs.push_back((k + d) * turn);
    xs.push_back(std::nextafter(k * turn, kInf));
    xs.push_back(std::nextafter(k * turn, -kInf));
  }
  for (int i = -100000; i <= 100000; ++i) xs.push_back(i * 0.0137);
  for (double x : xs) {
    const fsinCell want = fsinCellOf(x), got = fsinCellWide(x);
    EXPECT_EQ(got.at, want.at) << x;
    EXPECT_TRUE(got.turns == want.turns || (std::isnan(got.turns) && std::isnan(want.turns))) << x;
    EXPECT_EQ(sinTable[static_cast<std::size_t>(got.at & 8191)], fsin(x)) << x;
  }
}

// The span fbm is fbm bit for bit: on a dense grid, on lattice lines, around the ends of the 32-bit lanes
// (where a pixel goes to the scalar form), and at -0, NaN, infinities and huge values.
TEST(FxSpanMath, FbmSpanEqualsFbm) {
  std::vector<double> xs, ys;
  for (int j = -40; j <= 40; ++j) {
    for (int i = -60; i <= 60; ++i) xs.push_back(i * 0.173 - 0.05), ys.push_back(j * 0.219 + 0.011);
  }
  const double lane = 2147483647.0 / 8.3;
  for (double v : {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 3.0, -3.0, 1e-300, lane, -lane, std::nextafter(lane, 0.0),
                   std::nextafter(lane, 1e300), 2147483647.0, 2147483648.0, -2147483649.0, 1e15, 0x1p52, -0x1p53,
                   1e300, kNaN, kInf, -kInf}) {
    for (double w : {0.25, -7.75, 0.0, lane * 0.999, kNaN}) xs.push_back(v), ys.push_back(w), xs.push_back(w), ys.push_back(v);
  }
  std::vector<double> got(kFbmSpan);
  for (std::size_t s = 0; s < xs.size(); s += kFbmSpan) {
    const int n = static_cast<int>(std::min<std::size_t>(kFbmSpan, xs.size() - s));
    fbmSpan(&xs[s], &ys[s], n, got.data());
    for (int i = 0; i < n; ++i) {
      const double want = fbm(xs[s + i], ys[s + i]);
      ASSERT_TRUE(std::memcmp(&got[i], &want, sizeof want) == 0 || (std::isnan(got[i]) && std::isnan(want)))
          << xs[s + i] << "," << ys[s + i] << " got " << got[i] << " want " << want;
    }
  }
}

}  // namespace
}  // namespace lw
