#include "calibration/vc/vc_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lw {
namespace {

TEST(VcRandom, SeededSequencesAreReproducibleAndWellSpread) {
  vcPCG a(1, 2), b(1, 2), c(2, 1);
  std::vector<std::uint64_t> sa, sc;
  for (int i = 0; i < 100; ++i) {
    sa.push_back(a.Uint64());
    EXPECT_EQ(b.Uint64(), sa.back());
    sc.push_back(c.Uint64());
  }
  EXPECT_NE(sa, sc);

  vcPCG r(42, 7);
  const int n = 20000;
  double sumU = 0, sumN = 0, sumN2 = 0;
  std::vector<int> hist(7, 0);
  for (int i = 0; i < n; ++i) {
    const double u = r.Float64();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    sumU += u;
    const std::int64_t k = r.IntN(7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
    ++hist[static_cast<std::size_t>(k)];
    const double z = r.NormFloat64();
    ASSERT_TRUE(std::isfinite(z));
    sumN += z;
    sumN2 += z * z;
  }
  EXPECT_NEAR(sumU / n, 0.5, 0.01);
  EXPECT_NEAR(sumN / n, 0, 0.03);
  EXPECT_NEAR(sumN2 / n, 1, 0.04);
  for (int h : hist) EXPECT_NEAR(h, n / 7.0, 5 * std::sqrt(n / 7.0));
  EXPECT_EQ(r.IntN(0), 0);
  EXPECT_EQ(r.IntN(1), 0);
}

}  // namespace
}  // namespace lw
