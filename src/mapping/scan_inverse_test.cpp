#include "mapping/scan_inverse.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/checked_cast.h"
#include "base/homography.h"

namespace lw {
namespace {

scanResult emptyScan(std::int64_t w, std::int64_t h, std::int64_t projW, std::int64_t projH) {
  scanResult s;
  s.W = w;
  s.H = h;
  s.ProjW = projW;
  s.ProjH = projH;
  const auto n = static_cast<std::size_t>(w * h);
  s.PX.assign(n, 0);
  s.PY.assign(n, 0);
  s.Conf.assign(n, 0);
  s.Valid.assign(n, 0);
  return s;
}

void see(scanResult& s, std::int64_t col, std::int64_t row, std::uint16_t px, std::uint16_t py, std::uint8_t conf) {
  const auto i = static_cast<std::size_t>(row * s.W + col);
  s.PX[i] = px;
  s.PY[i] = py;
  s.Conf[i] = conf;
  s.Valid[i] = 1;
}

TEST(ScanInverse, ReproducesAHomographyAndLeavesHolesUncovered) {
  // Camera 160 x 120 sees a 128 x 96 projector through h (normalised camera to normalised projector);
  // camera pixels inside a disc saw nothing.
  const Homography h{{0.95, 0.04, 0.02, -0.03, 0.9, 0.05, 0.04, -0.02, 1}};
  scanResult s = emptyScan(160, 120, 128, 96);
  s.BitsX = 7;
  s.BitsY = 7;
  auto inHole = [](double u, double v) { return std::hypot(u - 0.5, v - 0.5) < 0.12; };
  for (int row = 0; row < 120; ++row) {
    for (int col = 0; col < 160; ++col) {
      const double u = (col + 0.5) / 160, v = (row + 0.5) / 120;
      if (inHole(u, v)) continue;
      const Pt p = h.apply(u, v);
      const double px = p.x * 128, py = p.y * 96;
      if (px < 0 || py < 0 || px >= 128 || py >= 96) continue;
      see(s, col, row, static_cast<std::uint16_t>(truncToI64(px)), static_cast<std::uint16_t>(truncToI64(py)), 200);
    }
  }
  auto inv = buildScanInverse(&s);
  ASSERT_TRUE(inv);
  const Homography hi = h.inv().h;
  int checked = 0;
  for (int py = 0; py < 96; ++py) {
    for (int px = 0; px < 128; ++px) {
      const scanLookup l = inv->at(px, py);
      const Pt cam = hi.apply((px + 0.5) / 128, (py + 0.5) / 96);
      if (inHole(cam.x, cam.y) && std::hypot(cam.x - 0.5, cam.y - 0.5) < 0.1) {
        EXPECT_FALSE(l.ok) << px << "," << py;  // well inside the hole
        continue;
      }
      if (cam.x < 0.02 || cam.y < 0.02 || cam.x > 0.98 || cam.y > 0.98 || inHole(cam.x, cam.y)) continue;
      ASSERT_TRUE(l.ok) << px << "," << py;
      const Pt back = h.apply((l.x + 0.5) / 160, (l.y + 0.5) / 120);
      EXPECT_LE(std::abs(back.x * 128 - (px + 0.5)), 0.5);
      EXPECT_LE(std::abs(back.y * 96 - (py + 0.5)), 0.5);
      ++checked;
    }
  }
  EXPECT_GT(checked, 8000);
}

TEST(ScanInverse, DisputesTiesFineCoordinatesAndClamping) {
  // 8 x-bits on 1920 (cell 7), 7 y-bits on 1080 (cell 8): the dispute limit is 4·(49 + 64) = 452.
  scanResult s = emptyScan(64, 4, 1920, 1080);
  s.BitsX = 8;
  s.BitsY = 7;
  see(s, 0, 0, 100, 50, 10);
  see(s, 40, 0, 100, 50, 10);  // 40 px away: 1600 > 452, disputed; equal confidence keeps the first
  see(s, 0, 1, 200, 60, 10);
  see(s, 10, 1, 200, 60, 10);  // 10 px away: 100, not disputed
  see(s, 20, 2, 300, 70, 10);
  see(s, 25, 2, 300, 70, 30);  // higher confidence replaces the stored pixel
  see(s, 5, 3, 5000, 70, 10);  // beyond the projector: stored in the last column
  auto inv = buildScanInverse(&s);
  ASSERT_TRUE(inv);
  EXPECT_FALSE(inv->at(100, 50).ok);
  EXPECT_EQ(inv->Valid[50 * 1920 + 100], 1);
  const scanLookup a = inv->at(200, 60);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 1);
  EXPECT_EQ(inv->at(300, 70).x, 25);
  EXPECT_EQ(inv->at(1919, 70).x, 5);
  EXPECT_FALSE(inv->at(1920, 70).ok);
  EXPECT_FALSE(inv->at(-1, 70).ok);

  // Fine coordinates: 99.5 goes to column 100, 99.49 to 99.
  scanResult f = emptyScan(2, 1, 200, 10);
  see(f, 0, 0, 0, 0, 5);
  see(f, 1, 0, 0, 0, 5);
  f.PXF = {99.5f, 99.49f};
  f.PYF = {1, 1};
  auto fi = buildScanInverse(&f);
  ASSERT_TRUE(fi);
  EXPECT_EQ(fi->at(100, 1).x, 0);
  EXPECT_EQ(fi->at(99, 1).x, 1);
}

TEST(ScanInverse, InconsistentScansGiveNone) {
  EXPECT_FALSE(buildScanInverse(nullptr));
  scanResult s = emptyScan(4, 4, 8, 8);
  EXPECT_TRUE(buildScanInverse(&s));
  scanResult shortPlane = s;
  shortPlane.PY.pop_back();
  EXPECT_FALSE(buildScanInverse(&shortPlane));
  scanResult negBits = s;
  negBits.BitsX = -1;
  EXPECT_FALSE(buildScanInverse(&negBits));
  scanResult hugeProj = s;
  hugeProj.ProjW = 1 << 20;
  hugeProj.ProjH = 1 << 20;
  EXPECT_FALSE(buildScanInverse(&hugeProj));
  scanResult bigShift = s;
  bigShift.BitsX = 80;  // a shift by 64 or more gives cell 1
  EXPECT_TRUE(buildScanInverse(&bigShift));
}

}  // namespace
}  // namespace lw
