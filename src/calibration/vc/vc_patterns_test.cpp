#include "calibration/vc/vc_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <set>

#include "base/format.h"

namespace lw {
namespace {

TEST(VcPatterns, BitArithmetic) {
  EXPECT_EQ(vcGrayCode(5), 7);
  EXPECT_EQ(vcGrayBit(5, 0, 3), 1);
  EXPECT_EQ(vcGrayDecode(7), 5);
  // Bits outside the code are 0.
  EXPECT_EQ(vcGrayBit(5, 3, 3), 0);
  EXPECT_EQ(vcGrayBit(-1, -70, 3), 0);
  EXPECT_EQ(vcGrayBit(-1, 0, 65), 0);
  EXPECT_EQ(vcGrayBit(1, 63, 64), 1);
  for (std::int64_t i : {0LL, 1LL, 2LL, 1919LL, 123456789LL, (1LL << 62) + 12345}) {
    EXPECT_EQ(vcGrayDecode(vcGrayCode(i)), i) << i;
  }
  for (std::int64_t n : {2, 3, 11}) {
    for (std::int64_t i = 0; i < 2048; ++i) ASSERT_EQ(vcXorBit(i, n - 2, n), 0) << i << " " << n;
  }
  EXPECT_EQ(vcXorBase(3, 1), 0);

  const std::pair<std::int64_t, std::int64_t> bits[] = {{-5, 1}, {0, 1},     {1, 1},     {2, 1},     {3, 2},
                                                        {4, 2},  {5, 3},     {1024, 10}, {1025, 11}, {1920, 11},
                                                        {1080, 11}, {2048, 11}, {2049, 12}};
  for (const auto& [size, n] : bits) EXPECT_EQ(vcBitsFor(size), n) << size;
  EXPECT_EQ(vcXorBitsFor(vcPatternSetStandard, 11), 9);
  EXPECT_EQ(vcXorBitsFor(vcPatternSetFast, 11), 0);
  EXPECT_EQ(vcXorBitsFor(vcPatternSetPrecise, 2), 0);

  const std::array<std::int64_t, 3> div[] = {{7, 8, 0}, {8, 8, 1}, {-1, 8, -1}, {-8, 8, -1}, {-9, 8, -2}, {9, -8, -2},
                                             {INT64_MIN, -1, INT64_MIN}};
  for (const auto& d : div) EXPECT_EQ(vcFloorDiv(d[0], d[1]), d[2]) << d[0] << "/" << d[1];
}

TEST(VcPatterns, LevelsAndQuantisation) {
  const std::pair<double, int> q8[] = {{0.5, 128}, {-0.1, 0}, {1.2, 255}, {0, 0}, {1, 255}, {NAN, 0}, {1.0 / 255, 1}};
  for (const auto& [v, want] : q8) EXPECT_EQ(vcQ8(v), want) << v;
  EXPECT_EQ(vcGammaComp(0.25, 2), 0.5);
  EXPECT_EQ(vcGammaComp(0.25, 0), 0.25);
  EXPECT_EQ(vcGammaComp(-1, 2), 0);
  EXPECT_DOUBLE_EQ(vcPhaseValue(0, 4, 0, 16), 1);
  EXPECT_NEAR(vcPhaseValue(1, 4, 0, 16), 0.5, 1e-15);
  EXPECT_NEAR(vcPhaseValue(0, 4, 8, 16), 0, 1e-15);

  const auto L = vcRampLevels();
  const int bytes[9] = {15, 22, 31, 44, 62, 89, 126, 179, 255};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(vcQ8(L[static_cast<std::size_t>(i)]), bytes[i]) << i;
  EXPECT_EQ(L[8], 1.0);
}

// Every kind, drawn by the renderer's row shortcuts, equals the per-pixel level; a dirty frame is overwritten.
TEST(VcPatterns, RenderingEqualsPerPixelLevels) {
  std::vector<vcPattern> pats;
  for (vcPatKind k : {vcPatBlack, vcPatWhite, vcPatGray, vcPatXor, vcPatPhase, vcPatChecker, static_cast<vcPatKind>(9)}) {
    for (std::int64_t axis : {0, 1, 2}) {
      for (bool inv : {false, true}) {
        vcPattern p;
        p.Kind = k;
        p.Axis = axis;
        p.Bit = 2;
        p.NBits = 6;
        p.Inverse = inv;
        p.Step = 1;
        p.Steps = 4;
        p.Period = 7.5;
        p.Gamma = axis == 2 ? 2.2 : 0;
        p.Size = axis == 0 ? 0 : 3;
        p.ShiftX = -1;
        p.ShiftY = 5;
        pats.push_back(p);
      }
    }
  }
  for (const vcPattern& p : pats) {
    vcFrame f = vcNewFrame(37, 23);
    f.Fill(7, 8, 9);
    vcRenderPatternInto(f, p);
    for (std::int64_t y = 0; y < f.H; ++y) {
      for (std::int64_t x = 0; x < f.W; ++x) {
        const std::uint8_t q = vcQ8(vcPatternValue(p, x, y));
        ASSERT_EQ(f.At(x, y), (vcRGB8{q, q, q})) << "kind " << p.Kind << " axis " << p.Axis << " inv " << p.Inverse
                                                 << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(vcRenderPattern(p, 37, 23).Pix, f.Pix);
  }
}

TEST(VcPatterns, RenderingSpecialCases) {
  vcPattern flat;
  flat.Kind = vcPatFlat;
  flat.Color = {0.5, 0, 1};
  flat.Gamma = 2.2;
  EXPECT_EQ(vcRenderPattern(flat, 3, 2).At(2, 1), (vcRGB8{186, 0, 255}));
  flat.Inverse = true;
  EXPECT_EQ(vcRenderPattern(flat, 3, 2).At(0, 0), (vcRGB8{69, 255, 0}));

  // A Gray bit beyond the code length is all black, all white inverted.
  vcPattern gray;
  gray.Kind = vcPatGray;
  gray.Bit = 11;
  gray.NBits = 11;
  vcFrame f = vcRenderPattern(gray, 64, 4);
  EXPECT_EQ(f.Pix, std::vector<std::uint8_t>(f.Pix.size(), 0));
  gray.Inverse = true;
  f = vcRenderPattern(gray, 64, 4);
  EXPECT_EQ(f.Pix, std::vector<std::uint8_t>(f.Pix.size(), 255));

  // Checker: 8-pixel cells when Size is 0, (0, 0) black; ShiftX -1 moves the cell edge one pixel right.
  vcPattern checker;
  checker.Kind = vcPatChecker;
  f = vcRenderPattern(checker, 20, 10);
  EXPECT_EQ(f.At(0, 0).r, 0);
  EXPECT_EQ(f.At(7, 7).r, 0);
  EXPECT_EQ(f.At(8, 0).r, 255);
  EXPECT_EQ(f.At(0, 8).r, 255);
  checker.ShiftX = -1;
  f = vcRenderPattern(checker, 20, 10);
  EXPECT_EQ(f.At(0, 0).r, 255);
  EXPECT_EQ(f.At(8, 0).r, 0);
  EXPECT_EQ(f.At(9, 0).r, 255);

  // Unknown kinds are black, white inverted; an empty frame is fine.
  vcPattern odd;
  odd.Kind = static_cast<vcPatKind>(-3);
  odd.Inverse = true;
  EXPECT_EQ(vcRenderPattern(odd, 2, 2).Pix, std::vector<std::uint8_t>(12, 255));
  EXPECT_TRUE(vcRenderPattern(odd, 0, 5).Pix.empty());
}

std::vector<std::string> names(const std::vector<vcPattern>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.Name);
  return out;
}

TEST(VcPatterns, GeometryListsAt1080p) {
  struct Case {
    vcPatternSet set;
    std::size_t count;
    std::vector<std::pair<std::size_t, const char*>> named;  // index -> name
    const char* last;
  };
  const Case cases[] = {
      {vcPatternSetStandard,
       90,
       {{0, "black"}, {1, "white"}, {2, "gray-col-00"}, {3, "gray-col-00-inv"}, {23, "gray-col-10-inv"},
        {24, "gray-row-00"}, {45, "gray-row-10-inv"}, {46, "xor02-col-00"}, {63, "xor02-col-08-inv"},
        {64, "xor02-row-00"}, {81, "xor02-row-08-inv"}, {82, "phase16-col-1 of 4"}, {86, "phase16-row-1 of 4"}},
       "phase16-row-4 of 4"},
      {vcPatternSetFast, 52, {{45, "gray-row-10-inv"}, {46, "phase16-col-1 of 3"}}, "phase16-row-3 of 3"},
      {vcPatternSetPrecise,
       106,
       {{82, "phase16-col-1 of 6"}, {93, "phase16-row-6 of 6"}, {94, "phase8-col-1 of 6"}},
       "phase8-row-6 of 6"},
      {static_cast<vcPatternSet>(7), 90, {{82, "phase16-col-1 of 4"}}, "phase16-row-4 of 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vcPatternSetString(c.set));
    const auto list = vcGeometryPatterns(c.set, 1920, 1080);
    ASSERT_EQ(list.size(), c.count);
    const auto n = names(list);
    for (const auto& [i, name] : c.named) EXPECT_EQ(n[i], name) << i;
    EXPECT_EQ(n.back(), c.last);
    EXPECT_EQ(std::set<std::string>(n.begin(), n.end()).size(), n.size()) << "names are unique";
    for (const auto& p : list) {
      if (p.Kind == vcPatGray || p.Kind == vcPatXor) {
        EXPECT_EQ(p.NBits, 11);
      }
      if (p.Kind == vcPatPhase) {
        EXPECT_EQ(p.Gamma, 0);
      }
    }
  }
  // XOR-02 bits need three code bits: a projector 2 pixels wide gets none for its columns.
  const auto narrow = names(vcGeometryPatterns(vcPatternSetStandard, 2, 1080));
  EXPECT_EQ(std::count_if(narrow.begin(), narrow.end(), [](const std::string& s) { return s.rfind("xor02-col", 0) == 0; }), 0);
  EXPECT_EQ(std::count_if(narrow.begin(), narrow.end(), [](const std::string& s) { return s.rfind("xor02-row", 0) == 0; }), 18);
  // The XOR count can be limited below the code length.
  EXPECT_EQ(vcGeometryPatternsXor(vcPatternSetStandard, 1920, 1080, 3).size(), 2u + 44 + 12 + 8);
}

TEST(VcPatterns, PhotometricListAndFocusChecker) {
  const auto list = vcPhotometricPatterns();
  ASSERT_EQ(list.size(), 32u);
  const auto n = names(list);
  const std::vector<std::string> head = {"ambient", "red", "green", "blue", "white", "ramp-r-0.060", "ramp-r-0.085"};
  EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 7), head);
  EXPECT_EQ(n[13], "ramp-r-1.000");
  EXPECT_EQ(n[14], "ramp-g-0.060");
  EXPECT_EQ(n[31], "ramp-b-1.000");
  EXPECT_EQ(list[22].Color, (std::array<double, 3>{0, 1, 0}));  // ramp-g-1.000
  EXPECT_EQ(list[1].Color, (std::array<double, 3>{1, 0, 0}));
  for (const auto& p : list) EXPECT_EQ(p.Kind, vcPatFlat);

  const vcPattern fc = vcFocusChecker();
  vcPattern want;
  want.Kind = vcPatChecker;
  want.Size = 4;
  want.Name = "focus-checker";
  EXPECT_EQ(fc, want);
}

TEST(VcPatterns, DotCenters) {
  EXPECT_TRUE(vcDotCenters(100, 100, 10, 1, 50).empty());
  EXPECT_TRUE(vcDotCenters(100, 100, 10, 1, 60).empty());
  EXPECT_TRUE(vcDotCenters(100, 30, 10, 1, 15).empty());

  const auto c = vcDotCenters(1920, 1080, 300, 42, 12);
  ASSERT_EQ(c.size(), 299u);  // 23 columns x 13 rows
  EXPECT_EQ(vcDotCenters(1920, 1080, 0, 42, 12), c);  // no count aims at 300
  EXPECT_EQ(vcDotCenters(1920, 1080, 300, 42, 12), c);
  EXPECT_NE(vcDotCenters(1920, 1080, 300, 43, 12), c);
  const double cw = 1896.0 / 23, ch = 1056.0 / 13;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const double cx = 12 + cw * (static_cast<double>(i % 23) + 0.5);
    const double cy = 12 + ch * (static_cast<double>(i / 23) + 0.5);
    EXPECT_LE(std::abs(c[i].first - cx), 0.3 * cw + 1e-9) << i;
    EXPECT_LE(std::abs(c[i].second - cy), 0.3 * ch + 1e-9) << i;
  }
  EXPECT_EQ(vcDotCenters(400, 400, 1, 5, 10).size(), 1u);
}

// Reads every column's and row's code back from the rendered frames (normal brighter than inverse means 1)
// and decodes it: the Gray bits alone, and the XOR-02 bits with the two lowest Gray bits.
TEST(VcPatterns, CodedPatternsDecodeToEveryCoordinate) {
  const std::int64_t W = 1920, H = 1080;
  const auto list = vcGeometryPatterns(vcPatternSetStandard, W, H);
  std::map<std::string, const vcPattern*> byName;
  for (const auto& p : list) byName[p.Name] = &p;

  vcFrame normal = vcNewFrame(W, H), inverse = vcNewFrame(W, H);
  for (std::int64_t axis = 0; axis < 2; ++axis) {
    const std::int64_t size = axis == 0 ? W : H, n = vcBitsFor(size);
    const char* an = axis == 0 ? "col" : "row";
    // bits[kind][b][c]: kind 0 Gray, 1 XOR-02.
    std::vector<std::vector<std::vector<int>>> bits(2, std::vector<std::vector<int>>(n, std::vector<int>(size, -1)));
    for (int kind = 0; kind < 2; ++kind) {
      const std::int64_t nb = kind == 0 ? n : n - 2;
      for (std::int64_t b = 0; b < nb; ++b) {
        const std::string base = format(kind == 0 ? "gray-%s-%02d" : "xor02-%s-%02d", an, b);
        ASSERT_TRUE(byName.count(base) && byName.count(base + "-inv")) << base;
        vcRenderPatternInto(normal, *byName[base]);
        vcRenderPatternInto(inverse, *byName[base + "-inv"]);
        for (std::int64_t c = 0; c < size; ++c) {
          // Read along the middle of the frame, and check the far edge agrees.
          const std::int64_t x = axis == 0 ? c : W / 2, y = axis == 0 ? H / 2 : c;
          const std::int64_t x2 = axis == 0 ? c : W - 1, y2 = axis == 0 ? H - 1 : c;
          const int a = normal.At(x, y).r, ia = inverse.At(x, y).r;
          ASSERT_TRUE((a == 255 && ia == 0) || (a == 0 && ia == 255)) << base << " at " << c;
          ASSERT_EQ(normal.At(x2, y2).r, a);
          bits[kind][b][c] = a > ia ? 1 : 0;
        }
      }
    }
    for (std::int64_t c = 0; c < size; ++c) {
      std::int64_t g = 0;
      for (std::int64_t b = 0; b < n; ++b) g = (g << 1) | bits[0][b][c];
      ASSERT_EQ(vcGrayDecode(g), c) << an << " from Gray bits";
      const int base = bits[0][n - 2][c];
      std::int64_t gx = 0;
      for (std::int64_t b = 0; b < n - 2; ++b) gx = (gx << 1) | (bits[1][b][c] ^ base);
      gx = (gx << 2) | (bits[0][n - 2][c] << 1) | bits[0][n - 1][c];
      ASSERT_EQ(vcGrayDecode(gx), c) << an << " from XOR-02 bits";
    }
  }
}

// Dots are drawn anti-aliased: the brightness-weighted centre of each dot lies on its centre.
TEST(VcPatterns, DotCentroidsMatchTheirCentres) {
  for (std::int64_t size : {0, 3, 6}) {
    vcPattern p;
    p.Kind = vcPatDots;
    p.Size = size;
    p.Count = 60;
    p.Seed = 1234 + size;
    p.Inverse = true;  // not applied to dots
    const std::int64_t W = 640, H = 360;
    const vcFrame f = vcRenderPattern(p, W, H);
    const double r = size > 0 ? static_cast<double>(size) : 4.0;
    const auto centres = vcDotCenters(W, H, p.Count, p.Seed, static_cast<std::int64_t>(3 * r));
    ASSERT_FALSE(centres.empty());
    for (const auto& [cx, cy] : centres) {
      double sw = 0, sx = 0, sy = 0;
      for (auto y = static_cast<std::int64_t>(cy - r - 2); y <= static_cast<std::int64_t>(cy + r + 2); ++y) {
        for (auto x = static_cast<std::int64_t>(cx - r - 2); x <= static_cast<std::int64_t>(cx + r + 2); ++x) {
          const double w = f.At(x, y).r;
          sw += w;
          sx += w * static_cast<double>(x);
          sy += w * static_cast<double>(y);
        }
      }
      ASSERT_GT(sw, 0);
      EXPECT_NEAR(sx / sw, cx, 0.05) << "r " << r;
      EXPECT_NEAR(sy / sw, cy, 0.05) << "r " << r;
    }
    // Background stays black.
    EXPECT_EQ(f.At(0, 0), (vcRGB8{0, 0, 0}));
  }
}

}  // namespace
}  // namespace lw
