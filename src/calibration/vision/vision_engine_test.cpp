#include "calibration/vision/vision_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <tuple>

namespace lw {
namespace {

GrayImage flat(int w, int h, std::uint8_t v = 0) {
  GrayImage g;
  g.width = w;
  g.height = h;
  g.stride = w;
  g.pix.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), v);
  return g;
}

void put(GrayImage& g, int x, int y, std::uint8_t v) { g.pix[static_cast<std::size_t>(y * g.stride + x)] = v; }

// Random rectangles of random grey on a mid-grey field: plenty of corners of both kinds.
GrayImage blocks(int w, int h, unsigned seed, int stride = 0) {
  GrayImage g = flat(w, h, 128);
  if (stride > w) {
    g.stride = stride;
    g.pix.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), 7);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) put(g, x, y, 128);
    }
  }
  std::mt19937 rng(seed);
  for (int i = 0; i < 60; ++i) {
    const int x0 = static_cast<int>(rng() % static_cast<unsigned>(w)), y0 = static_cast<int>(rng() % static_cast<unsigned>(h));
    const int rw = 3 + static_cast<int>(rng() % 30), rh = 3 + static_cast<int>(rng() % 30);
    const auto v = static_cast<std::uint8_t>(rng() % 256);
    for (int y = y0; y < std::min(h, y0 + rh); ++y) {
      for (int x = x0; x < std::min(w, x0 + rw); ++x) put(g, x, y, v);
    }
  }
  return g;
}

// Plain FAST-9 as the textbook states it: a corner has 9 contiguous ring pixels all brighter than p + t
// or all darker than p - t; its score is the sum of (|v - p| - t) over ring pixels beyond t; a corner
// survives when its score beats all eight neighbours' scores (non-corners score 0), at least 4 pixels
// inside the border.
std::set<std::tuple<int, int, float>> referenceFAST(const GrayImage& g, int t) {
  static const int ring[16][2] = {{0, 3},  {1, 3},   {2, 2},   {3, 1},   {3, 0},  {3, -1}, {2, -2}, {1, -3},
                                  {0, -3}, {-1, -3}, {-2, -2}, {-3, -1}, {-3, 0}, {-3, 1}, {-2, 2}, {-1, 3}};
  const int w = g.width, h = g.height;
  std::vector<int> score(static_cast<std::size_t>(w * h), 0);
  auto at = [&](int x, int y) { return static_cast<int>(g.pix[static_cast<std::size_t>(y * g.stride + x)]); };
  for (int y = 3; y < h - 3; ++y) {
    for (int x = 3; x < w - 3; ++x) {
      const int p = at(x, y);
      bool corner = false;
      for (int sign : {1, -1}) {
        for (int start = 0; start < 16 && !corner; ++start) {
          bool all = true;
          for (int k = 0; k < 9 && all; ++k) {
            const int v = at(x + ring[(start + k) % 16][0], y + ring[(start + k) % 16][1]);
            all = sign > 0 ? v > p + t : v < p - t;
          }
          corner = all;
        }
      }
      if (!corner) continue;
      int s = 0;
      for (const auto& o : ring) {
        const int d = std::abs(at(x + o[0], y + o[1]) - p);
        if (d > t) s += d - t;
      }
      score[static_cast<std::size_t>(y * w + x)] = s;
    }
  }
  std::set<std::tuple<int, int, float>> out;
  for (int y = 4; y < h - 4; ++y) {
    for (int x = 4; x < w - 4; ++x) {
      const int s = score[static_cast<std::size_t>(y * w + x)];
      if (s == 0) continue;
      bool best = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx || dy) && score[static_cast<std::size_t>((y + dy) * w + x + dx)] >= s) best = false;
        }
      }
      if (best) out.insert({x, y, static_cast<float>(s)});
    }
  }
  return out;
}

std::set<std::tuple<int, int, float>> asSet(const std::vector<Keypoint>& kps) {
  std::set<std::tuple<int, int, float>> s;
  for (const auto& k : kps) s.insert({static_cast<int>(k.X), static_cast<int>(k.Y), k.Response});
  return s;
}

TEST(FastDetector, EqualsPlainFastOnTexturedPictures) {
  auto e = NewVisionEngine();
  // Tall pictures use many row workers, short ones a single worker; a padded stride must not matter.
  for (auto [w, h, stride, t] : std::vector<std::tuple<int, int, int, int>>{
           {200, 150, 0, 20}, {97, 31, 0, 20}, {120, 90, 131, 35}, {64, 300, 0, 10}}) {
    const GrayImage g = blocks(w, h, static_cast<unsigned>(w * 7 + h), stride);
    const auto got = DetectFAST(e.get(), g, static_cast<std::uint8_t>(t));
    const auto want = referenceFAST(g, t);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(asSet(got), want) << w << "x" << h;
    EXPECT_EQ(got.size(), want.size()) << "no duplicates";
    for (std::size_t i = 1; i < got.size(); ++i) {
      EXPECT_TRUE(got[i - 1].Y < got[i].Y || (got[i - 1].Y == got[i].Y && got[i - 1].X < got[i].X)) << "row order";
    }
  }
}

TEST(FastDetector, SmallAndSpecialPictures) {
  auto e = NewVisionEngine();
  EXPECT_TRUE(DetectFAST(e.get(), flat(6, 40), 20).empty());
  EXPECT_TRUE(DetectFAST(e.get(), flat(40, 6), 20).empty());
  GrayImage seven = flat(7, 7);
  put(seven, 3, 3, 255);
  EXPECT_TRUE(DetectFAST(e.get(), seven, 20).empty());
  EXPECT_TRUE(DetectFAST(e.get(), flat(50, 50, 90), 20).empty());
  EXPECT_TRUE(DetectFAST(nullptr, blocks(50, 50, 1), 20).empty());

  GrayImage dot = flat(21, 21);
  put(dot, 10, 10, 255);
  for (std::uint8_t t : {std::uint8_t{0}, std::uint8_t{20}}) {
    const auto k = DetectFAST(e.get(), dot, t);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].X, 10);
    EXPECT_EQ(k[0].Y, 10);
    EXPECT_EQ(k[0].Response, 3760.0f);  // 16 x (255 - 20)
  }
  GrayImage block = flat(21, 21);
  for (int y = 9; y <= 11; ++y) {
    for (int x = 9; x <= 11; ++x) put(block, x, y, 255);
  }
  EXPECT_TRUE(DetectFAST(e.get(), block, 20).empty()) << "equal neighbours suppress each other";
}

TEST(FastDetector, CancelledRunLeavesNoTrace) {
  const GrayImage a = blocks(300, 200, 5);
  const GrayImage b = blocks(300, 200, 6);
  auto fresh = NewVisionEngine();
  const auto want = asSet(DetectFAST(fresh.get(), b, 20));

  auto e = NewVisionEngine();
  std::atomic<int> calls{0};
  e->cancel = [&] { return ++calls > 40; };  // cancels part-way through the rows
  EXPECT_TRUE(DetectFAST(e.get(), a, 20).empty());
  e->cancel = nullptr;
  EXPECT_EQ(asSet(DetectFAST(e.get(), b, 20)), want);
}

TEST(VisionRaster, Validity) {
  struct Case {
    std::int64_t w, h, stride, bpp, len;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {2048, 2048, 2048, 1, 2048 * 2048, true},
           {2049, 2049, 2049, 1, 2049 * 2049, false},
           {10, 10, 9, 1, 1000, false},
           {10, 10, 12, 1, 9 * 12 + 10, true},
           {10, 10, 12, 1, 9 * 12 + 9, false},
           {0, 10, 10, 1, 100, false},
           {10, -1, 10, 1, 100, false},
           {10, 10, 40, 4, 400, true},
       }) {
    EXPECT_EQ(nov10ValidRaster(c.w, c.h, c.stride, c.bpp, c.len), c.ok) << c.w << "x" << c.h << " stride " << c.stride;
  }
  EXPECT_FALSE(nov10ValidGray(nullptr));
}

TEST(OrbDescriptor, KeepsAndRefusesKeypoints) {
  auto e = NewVisionEngine();
  const GrayImage g = blocks(100, 100, 3);
  auto kp = [](float x, float y) { return Keypoint{x, y, 1, 0, 0}; };

  const ORBResult edge = ComputeORB(e.get(), g, {kp(14.6f, 50), kp(14.4f, 50), kp(50, 84.4f), kp(50, 84.6f)});
  ASSERT_EQ(edge.keypoints.size(), 2u);
  EXPECT_EQ(edge.descriptors.size(), 2u);
  EXPECT_EQ(edge.keypoints[0].X, 14.6f);
  EXPECT_EQ(edge.keypoints[1].Y, 84.4f);

  std::vector<Keypoint> many(2048, kp(50, 50));
  EXPECT_EQ(ComputeORB(e.get(), g, many).keypoints.size(), 2048u);
  many.push_back(kp(50, 50));
  EXPECT_TRUE(ComputeORB(e.get(), g, many).keypoints.empty());

  Keypoint bad = kp(50, 50);
  bad.Angle = std::nanf("");
  const ORBResult refused = ComputeORB(e.get(), g, {kp(50, 50), bad});
  EXPECT_TRUE(refused.keypoints.empty() && refused.descriptors.empty());
  EXPECT_TRUE(ComputeORB(e.get(), g, {kp(1e30f, 50)}).keypoints.empty());
}

TEST(OrbDescriptor, RotationOfThePictureKeepsTheDescriptorClose) {
  // A picture turned by 90 degrees gives the same corner a descriptor close to the original one.
  auto e = NewVisionEngine();
  GrayImage g = flat(61, 61, 30);
  std::mt19937 rng(9);
  for (int y = 18; y < 43; ++y) {
    for (int x = 18; x < 43; ++x) put(g, x, y, static_cast<std::uint8_t>(rng() % 256));
  }
  GrayImage r = flat(61, 61);
  for (int y = 0; y < 61; ++y) {
    for (int x = 0; x < 61; ++x) put(r, 60 - y, x, g.pix[static_cast<std::size_t>(y * 61 + x)]);
  }
  const ORBResult a = ComputeORB(e.get(), g, {Keypoint{30, 30, 1, 0, 0}});
  const ORBResult b = ComputeORB(e.get(), r, {Keypoint{30, 30, 1, 0, 0}});
  ASSERT_EQ(a.descriptors.size(), 1u);
  ASSERT_EQ(b.descriptors.size(), 1u);
  EXPECT_LT(HammingDistance256(a.descriptors[0], b.descriptors[0]), 64);
  const double turn = std::remainder(static_cast<double>(b.keypoints[0].Angle) - a.keypoints[0].Angle, 2 * M_PI);
  EXPECT_NEAR(turn, M_PI / 2, 0.05);
}

TEST(OrbDescriptor, HammingAndTable) {
  const FeatureDescriptor d = {0x0123456789abcdefULL, 0, ~0ULL, 0x8000000000000001ULL};
  const FeatureDescriptor inv = {~d[0], ~d[1], ~d[2], ~d[3]};
  EXPECT_EQ(HammingDistance256(d, d), 0);
  EXPECT_EQ(HammingDistance256(d, inv), 256);
  for (const auto& p : orbTestPairs) {
    EXPECT_TRUE(p[0] >= -12 && p[0] <= 14 && p[2] >= -12 && p[2] <= 14);
    EXPECT_TRUE(p[1] >= -13 && p[1] <= 13 && p[3] >= -13 && p[3] <= 13);
  }
  EXPECT_EQ(orbTestPairs[255][0], 7);
  EXPECT_EQ(orbTestPairs[255][1], -7);
  EXPECT_EQ(orbTestPairs[239][0], -10);
  EXPECT_EQ(orbTestPairs[239][3], 8);
}

}  // namespace
}  // namespace lw
