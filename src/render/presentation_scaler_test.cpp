#include "render/presentation_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <atomic>
#include <functional>

namespace lw {
namespace {

TEST(PresentTap, PicksNeighboursAndWeights) {
  struct Case {
    std::int64_t i, n, m;
    PresentTap want;
  };
  const Case cases[] = {
      // 2 -> 4: x = -0.25 (clamped), 0.25, 0.75, 1.25.
      {0, 2, 4, {0, 1, 0}},
      {1, 2, 4, {0, 1, 64}},
      {2, 2, 4, {0, 1, 192}},
      {3, 2, 4, {1, 1, 0}},
      // A single source pixel feeds every column.
      {0, 1, 5, {0, 0, 0}},
      {4, 1, 5, {0, 0, 0}},
      // Same size: every pixel maps onto itself.
      {7, 10, 10, {7, 8, 0}},
      {9, 10, 10, {9, 9, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(presentTap(c.i, c.n, c.m), c.want) << c.i << " of " << c.n << "->" << c.m;
  }
}

TEST(PresentSize, ScalesOnlyUpToTheCap) {
  struct Case {
    std::int64_t fw, fh, pw, ph, ww, wh;
  };
  const Case cases[] = {
      {1632, 918, 1920, 1080, 1920, 1080},  // smaller frame: projector size
      {1920, 1080, 1920, 1080, 1920, 1080},  // already there
      {1632, 918, 1920, 900, 1632, 918},     // projector lower than the frame
      {1632, 918, 1600, 1080, 1632, 918},    // projector narrower
      {1632, 918, 7680, 4320, 7680, 4320},   // at the cap
      {1632, 918, 7681, 4320, 1632, 918},    // beyond it
      {1632, 918, 0, 0, 1632, 918},          // no project
  };
  for (const auto& c : cases) {
    auto [w, h] = presentSize(c.fw, c.fh, c.pw, c.ph);
    EXPECT_EQ(w, c.ww) << c.pw << "x" << c.ph;
    EXPECT_EQ(h, c.wh) << c.pw << "x" << c.ph;
  }
}

TEST(PresentRows, SmallJobsStayOnTheCallingThread) {
  EXPECT_FALSE(presentRowsParallel(63, 8));
  EXPECT_TRUE(presentRowsParallel(64, 8));
  EXPECT_TRUE(presentRowsParallel(64, 2));
  EXPECT_FALSE(presentRowsParallel(5000, 1));

  // 63 rows run in order on this thread; a large job still visits every row exactly once.
  std::vector<int> order;
  const auto self = std::this_thread::get_id();
  bool elsewhere = false;
  presentRows(63, [&](int r) {
    order.push_back(r);
    elsewhere = elsewhere || std::this_thread::get_id() != self;
  });
  ASSERT_EQ(order.size(), 63u);
  for (int i = 0; i < 63; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_FALSE(elsewhere);
  std::vector<std::atomic<int>> seen(1000);
  presentRows(1000, [&](int r) { seen[static_cast<std::size_t>(r)]++; });
  for (auto& s : seen) EXPECT_EQ(s.load(), 1);
}

Frame filled(std::int64_t w, std::int64_t h, const std::function<std::uint8_t(std::int64_t, std::int64_t, int)>& px) {
  Frame f = newFrame(w, h);
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      for (int k = 0; k < 4; ++k) f.Pix[static_cast<std::size_t>(((y * w) + x) * 4 + k)] = px(x, y, k);
    }
  }
  return f;
}

// Plain bilinear resampling at the same sample positions; exactWeights uses the unquantised fractions.
double reference(const Frame& s, std::int64_t dw, std::int64_t dh, std::int64_t c, std::int64_t r, int k,
                 bool exactWeights) {
  auto pos = [&](std::int64_t i, std::int64_t n, std::int64_t m, std::int64_t& a, std::int64_t& b, double& w) {
    double x = ((i + 0.5) * n) / m - 0.5;
    if (x < 0) x = 0;
    a = static_cast<std::int64_t>(x);
    if (a >= n - 1) {
      a = b = n - 1;
      w = 0;
      return;
    }
    b = a + 1;
    w = x - a;
    if (!exactWeights) w = std::floor(w * 256) / 256;
  };
  std::int64_t x0, x1, y0, y1;
  double wx, wy;
  pos(c, s.W, dw, x0, x1, wx);
  pos(r, s.H, dh, y0, y1, wy);
  auto at = [&](std::int64_t x, std::int64_t y) { return double(s.Pix[static_cast<std::size_t>((y * s.W + x) * 4 + k)]); };
  const double top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx;
  const double bot = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
  return top * (1 - wy) + bot * wy;
}

TEST(PresentScaler, MatchesBilinearReference) {
  std::mt19937 rng(7);
  const Frame noise = filled(163, 92, [&](auto, auto, int) { return static_cast<std::uint8_t>(rng() & 0xFF); });
  const Frame smooth = filled(163, 92, [](std::int64_t x, std::int64_t y, int k) {
    const std::int64_t v = k == 0 ? x * 255 / 162 : k == 1 ? y * 255 / 91 : (x + y) * 255 / 253;
    return static_cast<std::uint8_t>(v);
  });
  struct Case {
    const Frame* src;
    bool exact;
  };
  for (const Case& cs : {Case{&noise, false}, Case{&smooth, true}}) {
    Frame dst = newFrame(192, 108);
    presentScaleInto(dst, *cs.src);
    double worst = 0;
    for (std::int64_t r = 0; r < dst.H; ++r) {
      for (std::int64_t c = 0; c < dst.W; ++c) {
        for (int k = 0; k < 3; ++k) {
          const double want = reference(*cs.src, dst.W, dst.H, c, r, k, cs.exact);
          const double got = dst.Pix[static_cast<std::size_t>((r * dst.W + c) * 4 + k)];
          worst = std::max(worst, std::abs(got - want));
        }
        ASSERT_EQ(dst.Pix[static_cast<std::size_t>((r * dst.W + c) * 4 + 3)], 255);
      }
    }
    EXPECT_LE(worst, 1.0) << (cs.exact ? "smooth picture" : "noise");
  }
}

TEST(PresentScaler, CopiesSameSizeAndLeavesBadFramesAlone) {
  const Frame src = filled(4, 3, [](auto x, auto y, int k) { return static_cast<std::uint8_t>(x * 10 + y + k * 50); });
  Frame same = newFrame(4, 3);
  presentScaleInto(same, src);
  EXPECT_EQ(same.Pix, src.Pix);  // the fourth byte is copied as it is

  Frame dst = newFrame(8, 6);
  std::fill(dst.Pix.begin(), dst.Pix.end(), std::uint8_t{9});
  const std::vector<std::uint8_t> before = dst.Pix;
  Frame shortSrc = src;
  shortSrc.Pix.resize(shortSrc.Pix.size() - 1);
  Frame empty;
  for (const Frame* bad : {&shortSrc, &empty}) {
    presentScaleInto(dst, *bad);
    EXPECT_EQ(dst.Pix, before);
  }
  Frame shortDst = dst;
  shortDst.Pix.resize(10);
  presentScaleInto(shortDst, src);
  EXPECT_EQ(shortDst.Pix, std::vector<std::uint8_t>(before.begin(), before.begin() + 10));

  // A second scale between the same sizes reuses the tables and gives the same picture; another size
  // rebuilds them.
  Frame a = newFrame(8, 6), b = newFrame(8, 6), c = newFrame(5, 4);
  presentScaleInto(a, src);
  presentScaleInto(c, src);
  presentScaleInto(b, src);
  EXPECT_EQ(a.Pix, b.Pix);
  EXPECT_EQ(c.Pix[3], 255);
}

}  // namespace
}  // namespace lw
