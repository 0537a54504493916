#include "render/mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "media/png_decode.h"
#include "render/plan.h"
#include "testing/png_write.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

// A plain square minimum over (2r+1)² with a zero border: any window reaching outside the box gives 0.
std::vector<std::uint8_t> referenceErode(const std::vector<std::uint8_t>& in, int w, int h, int r) {
  std::vector<std::uint8_t> out(in.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int v = 255;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const int xx = x + dx, yy = y + dy;
          const int s = (xx < 0 || yy < 0 || xx >= w || yy >= h) ? 0 : in[static_cast<std::size_t>(yy * w + xx)];
          if (s < v) v = s;
        }
      }
      out[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(v);
    }
  }
  return out;
}

TEST(MaskErode, EqualsDirectSquareMinimumWithZeroBorder) {
  std::mt19937 rng(7);
  struct Size {
    int w, h;
  };
  // Sizes around the window size, where the fast path's block edges and the all-zero rule meet.
  const Size sizes[] = {{40, 30}, {17, 23}, {9, 40}, {11, 11}, {3, 50}, {1, 1}};
  for (Size sz : sizes) {
    std::vector<std::uint8_t> in(static_cast<std::size_t>(sz.w * sz.h));
    for (auto& v : in) v = (rng() % 5 == 0) ? static_cast<std::uint8_t>(rng() % 256) : 255;
    for (int r = 0; r <= 8; ++r) {
      auto got = in;
      erodeMask(got, sz.w, sz.h, r);
      const auto want = r == 0 ? in : referenceErode(in, sz.w, sz.h, r);
      EXPECT_EQ(got, want) << sz.w << "x" << sz.h << " r=" << r;
    }
  }
}

TEST(MaskErode, SlidingMinimumHandlesShortLinesAndInPlace) {
  std::vector<std::uint8_t> g(16), s(16);
  std::vector<std::uint8_t> line = {9, 8, 7, 200, 6, 250, 250, 250, 250, 250, 250};
  std::vector<std::uint8_t> want = {0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0};
  // r = 5 over 11 samples: only the middle sample has a full window.
  minSlide1D(line.data(), line.data(), 11, 5, g.data(), s.data());
  EXPECT_EQ(line, want);
  std::vector<std::uint8_t> shortLine = {255, 255, 255, 255};
  minSlide1D(shortLine.data(), shortLine.data(), 4, 2, g.data(), s.data());  // 2r >= n
  EXPECT_EQ(shortLine, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(MaskBlur, Cases) {
  std::vector<std::uint8_t> one(25, 0);
  one[12] = 255;
  auto same = one;
  boxBlur(same, 5, 5, 0);
  EXPECT_EQ(same, one);
  auto blurred = one;
  boxBlur(blurred, 5, 5, 1);
  EXPECT_EQ(blurred[12], 28);  // 255/3 = 85, then 85/3 = 28
  EXPECT_EQ(blurred[6], 28);
  EXPECT_EQ(blurred[0], 0);
  // Edges repeat: a flat mask stays flat, even with a radius larger than the mask.
  std::vector<std::uint8_t> flat(12, 200);
  boxBlur(flat, 4, 3, 6);
  EXPECT_EQ(flat, std::vector<std::uint8_t>(12, 200));
}

TEST(MaskSample, BilinearCases) {
  maskImg m;
  m.w = 2;
  m.h = 1;
  m.pix = {0, 255};
  struct Case {
    double x, y;
    int want;
  };
  const Case cases[] = {
      {1, 0, 255},      // integer position: the pixel itself
      {0, 0, 0},        //
      {0.5, 0, 128},    // 127.5 + 0.5 truncates to 128
      {1.5, 0, 128},    // next to the edge: blends towards the 0 outside
      {1, 0.5, 128},    // half a row below the last row
      {-5, 0, 0},       // far outside
      {NAN, 0, 0},      // not a position
      {INFINITY, 0, 0}, //
  };
  for (const Case& c : cases) EXPECT_EQ(m.sample(c.x, c.y), c.want) << c.x << "," << c.y;
}

std::vector<int> filledColumns(const std::vector<std::uint8_t>& m, int w, int row) {
  std::vector<int> cols;
  for (int c = 0; c < w; ++c) {
    if (m[static_cast<std::size_t>(row * w + c)]) cols.push_back(c);
  }
  return cols;
}

TEST(MaskFillPoly, SquareFillsPixelCentresInside) {
  std::vector<std::uint8_t> m(30 * 30, 0);
  const std::vector<Pt> sq = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  fillPoly(m, 30, 30, sq, 0, 0);
  int count = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool in = x >= 10 && x <= 19 && y >= 10 && y <= 19;
      EXPECT_EQ(m[static_cast<std::size_t>(y * 30 + x)] != 0, in) << x << "," << y;
      count += m[static_cast<std::size_t>(y * 30 + x)] != 0;
    }
  }
  EXPECT_EQ(count, 100);
  // The same square into a box whose top-left frame pixel is (8, 9).
  std::vector<std::uint8_t> box(6 * 4, 0);
  fillPoly(box, 6, 4, sq, 8, 9);
  EXPECT_EQ(filledColumns(box, 6, 0), std::vector<int>{});  // frame row 9
  EXPECT_EQ(filledColumns(box, 6, 1), (std::vector<int>{2, 3, 4, 5}));
}

TEST(MaskFillPoly, SelfIntersectingUsesEvenOdd) {
  // Two overlapping squares as one outline: the overlap is crossed twice and stays empty.
  const std::vector<Pt> poly = {{0, 0}, {6, 0}, {6, 6}, {2, 6}, {2, 2}, {8, 2}, {8, 4}, {0, 4}};
  std::vector<std::uint8_t> m(10 * 8, 0);
  fillPoly(m, 10, 8, poly, 0, 0);
  EXPECT_EQ(filledColumns(m, 10, 3), (std::vector<int>{0, 1, 6, 7}));
  EXPECT_EQ(filledColumns(m, 10, 1), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // A polygon with a point at infinity adds nothing and never crashes.
  std::vector<std::uint8_t> n(16, 0);
  fillPoly(n, 4, 4, std::vector<Pt>{{0, 0}, {INFINITY, 0}, {4, 4}}, 0, 0);
}

plan boxPlan(std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h, std::uint8_t v, Surface s) {
  plan p;
  p.x0 = x0;
  p.y0 = y0;
  p.w = w;
  p.h = h;
  p.base.assign(static_cast<std::size_t>(w * h), v);
  p.s = std::make_shared<Surface>(std::move(s));
  return p;
}

Surface surf(std::string cls, bool cutouts = false, bool occluder = false, bool visible = true) {
  Surface s;
  s.cls = std::move(cls);
  s.cutouts = cutouts;
  s.occluder = occluder;
  if (!visible) s.visible_ = false;
  return s;
}

TEST(MaskCutouts, Table) {
  struct Case {
    const char* name;
    Surface back, front;
    std::uint8_t cutter;
    int want;  // the back surface's mask inside the overlap
  };
  const Case cases[] = {
      {"full cutter", surf("wall", true), surf("window"), 255, 0},
      {"half cutter", surf("wall", true), surf("window"), 128, 127},
      {"cut-outs off", surf("wall", false), surf("window"), 255, 255},
      {"class not a cutter", surf("wall", true), surf("sofa"), 255, 255},
      {"class compares exactly", surf("wall", true), surf("Window"), 255, 255},
      {"invisible cutter", surf("wall", true), surf("window", false, false, false), 255, 255},
      {"occluder cuts", surf("wall"), surf("sofa", false, true), 255, 0},
      {"occluder never cuts an occluder", surf("wall", false, true), surf("sofa", false, true), 255, 255},
  };
  for (const Case& c : cases) {
    std::vector<plan> plans;
    plans.push_back(boxPlan(0, 0, 4, 4, 255, c.back));
    plans.push_back(boxPlan(2, 2, 4, 4, c.cutter, c.front));
    applyCutouts(plans);
    EXPECT_EQ(plans[0].mask[3 * 4 + 3], c.want) << c.name;
    EXPECT_EQ(plans[0].mask[0], 255) << c.name;  // outside the overlap
    EXPECT_EQ(plans[1].mask, plans[1].base) << c.name;
  }
}

TEST(MaskCutouts, CuttersUseTheirBaseAndMultiply) {
  std::vector<plan> plans;
  plans.push_back(boxPlan(0, 0, 2, 1, 255, surf("wall", true)));
  plans.push_back(boxPlan(0, 0, 2, 1, 128, surf("door", true)));
  plans.push_back(boxPlan(0, 0, 2, 1, 128, surf("window", true)));
  applyCutouts(plans);
  EXPECT_EQ(plans[0].mask[0], 255 * 127 / 255 * 127 / 255);
  // The door is cut by the window from its base, not from its own cut mask.
  EXPECT_EQ(plans[1].mask[0], 128 * 127 / 255);
  EXPECT_EQ(plans[0].base[0], 255);
}

TEST(MaskBBoxQuad, CornersInOrder) {
  const std::vector<Pt> poly = {{0.3, 0.8}, {0.1, 0.2}, {0.6, 0.5}};
  const auto q = bboxQuadOf(poly);
  EXPECT_EQ(q[0], (Pt{0.1, 0.2}));
  EXPECT_EQ(q[1], (Pt{0.6, 0.2}));
  EXPECT_EQ(q[2], (Pt{0.6, 0.8}));
  EXPECT_EQ(q[3], (Pt{0.1, 0.8}));
  const auto e = bboxQuadOf({});
  EXPECT_EQ(e[0], (Pt{1e9, 1e9}));
  EXPECT_EQ(e[2], (Pt{-1e9, -1e9}));
  const auto n = bboxQuadOf(std::vector<Pt>{{NAN, 0.5}, {0.2, 0.1}});
  EXPECT_TRUE(std::isnan(n[0].x));
  EXPECT_EQ(n[0].y, 0.1);
}

TEST(MaskResidual, RmsAndErosionRadius) {
  MapCfg m;
  m.mode = "camera";
  m.pairs = std::vector<Pair>{{{0, 0}, {0.03, 0.04}}, {{1, 0}, {1, 0}}, {{1, 1}, {1, 1}}, {{0, 1}, {0, 1}}};
  EXPECT_DOUBLE_EQ(rmsPx(m, Homography::identity()), std::sqrt(0.0025 / 4));
  m.mode = "manual";
  EXPECT_EQ(rmsPx(m, Homography::identity()), 0);
  m.mode = "camera";
  m.pairs->pop_back();
  EXPECT_EQ(rmsPx(m, Homography::identity()), 0);

  EXPECT_EQ(erodeRadius(2.5, 1), 4);  // halves away from zero
  EXPECT_EQ(erodeRadius(2.4, 0), 2);
  EXPECT_EQ(erodeRadius(20, 3), 8);
  EXPECT_EQ(erodeRadius(NAN, 0), 8);
  EXPECT_EQ(erodeRadius(0, 0), 0);
  EXPECT_EQ(erodeRadius(INFINITY, 2), 8);
}

TEST(MaskHelpers, IntegerHelpers) {
  EXPECT_EQ(clampi(-3, 0, 10), 0);
  EXPECT_EQ(clampi(11, 0, 10), 10);
  EXPECT_EQ(clampi(4, 0, 10), 4);
  EXPECT_EQ(maxi(-1, 2), 2);
  EXPECT_EQ(mini(-1, 2), -1);
}

TEST(PngDecode, KindsSamplesAndMaskValues) {
  testing::TempDir dir;
  testing::writeGray16Png(dir / "g16.png", 2, 1, {0x1234, 0xff00});
  testing::writeGray8Png(dir / "g8.png", 2, 1, {7, 200});
  // Red 200 at alpha 128 premultiplies to the high byte of (200·257)·(128·257)/65535 = 100.
  testing::writeRgba8Png(dir / "rgba.png", 2, 1, {200, 0, 0, 128, 255, 255, 255, 0});

  auto g16 = decodePngFile(dir / "g16.png");
  ASSERT_TRUE(g16) << g16.error().message();
  EXPECT_TRUE(g16->isGray(16));
  EXPECT_FALSE(g16->isGray(8));
  EXPECT_EQ(g16->samples, (std::vector<std::uint16_t>{0x1234, 0xff00}));
  EXPECT_EQ(maskImgFromPng(*g16).pix, (std::vector<std::uint8_t>{0x12, 0xff}));

  auto g8 = decodePngFile(dir / "g8.png");
  ASSERT_TRUE(g8);
  EXPECT_TRUE(g8->isGray(8));
  EXPECT_EQ(maskImgFromPng(*g8).pix, (std::vector<std::uint8_t>{7, 200}));

  auto rgba = decodePngFile(dir / "rgba.png");
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->kind, PngImage::Kind::RGBA);
  EXPECT_FALSE(rgba->isGray(8));
  EXPECT_EQ(maskImgFromPng(*rgba).pix, (std::vector<std::uint8_t>{100, 0}));
}

}  // namespace
}  // namespace lw
