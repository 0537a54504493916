#include "media/video/video_convert.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "base/row_dispatch.h"

namespace lw {
namespace {

// Owned 4:2:0 planes; strides may be wider than the picture.
struct Planes {
  int w, h;
  std::ptrdiff_t ys, cs;
  std::vector<std::uint8_t> y, cb, cr;
  Planes(int w_, int h_, int pad = 0) : w(w_), h(h_), ys(w_ + pad), cs((w_ + 1) / 2 + pad) {
    y.assign(static_cast<std::size_t>(ys * h), 16);
    cb.assign(static_cast<std::size_t>(cs * ((h + 1) / 2)), 128);
    cr = cb;
  }
  void fill(int yv, int cbv, int crv) {
    std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(yv));
    std::fill(cb.begin(), cb.end(), static_cast<std::uint8_t>(cbv));
    std::fill(cr.begin(), cr.end(), static_cast<std::uint8_t>(crv));
  }
  YCbCrView view(ChromaSubsampling s = ChromaSubsampling::k420) const {
    return YCbCrView{w, h, y.data(), cb.data(), cr.data(), ys, cs, s};
  }
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb at(const RGBAPicture& p, int x, int y) {
  const std::uint8_t* o = p.at(x, y);
  EXPECT_EQ(o[3], 255);
  return {o[0], o[1], o[2]};
}

TEST(VideoConvert, Clamp8) {
  EXPECT_EQ(clamp8(-5), 0);
  EXPECT_EQ(clamp8(300), 255);
  EXPECT_EQ(clamp8(0), 0);
  EXPECT_EQ(clamp8(255), 255);
  EXPECT_EQ(clamp8(128), 128);
  EXPECT_EQ(clamp8(INT32_MIN), 0);
  EXPECT_EQ(clamp8(INT32_MAX), 255);
}

// Size rule and colour matrix by source size: one uniform colour, checked against hand-worked values.
TEST(VideoConvert, StepAndMatrixBySize) {
  const Rgb bt709{173, 71, 144}, bt601{165, 55, 142};  // Y 100, Cb 150, Cr 170
  struct Case {
    int w, h, ow, oh;
    Rgb want;
  } cases[] = {
      {1920, 1080, 960, 540, bt709}, {1280, 720, 640, 360, bt709}, {960, 540, 960, 540, bt601},
      {3840, 2160, 960, 540, bt709}, {2880, 1620, 960, 540, bt709}, {961, 541, 480, 270, bt601},
      {1280, 719, 640, 359, bt601},  {320, 240, 320, 240, bt601},   {5, 3, 5, 3, bt601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Planes p(c.w, c.h, 7);
    p.fill(100, 150, 170);
    RGBAPicture out;
    ycbcrToRGBA(p.view(), out);
    ASSERT_EQ(out.w, c.ow);
    ASSERT_EQ(out.h, c.oh);
    EXPECT_EQ(out.stride, 4 * c.ow);
    EXPECT_EQ(at(out, 0, 0), c.want);
    EXPECT_EQ(at(out, c.ow - 1, c.oh - 1), c.want);
  }
  EXPECT_EQ(videoStep(960), 1);
  EXPECT_EQ(videoStep(961), 2);
  EXPECT_EQ(videoStep(1921), 2);
  EXPECT_EQ(videoStep(1922), 3);
}

TEST(VideoConvert, BlackWhiteAndClamping) {
  struct Case {
    int y, cb, cr;
    Rgb want;
  } cases[] = {{16, 128, 128, {0, 0, 0}},    {235, 128, 128, {255, 255, 255}}, {0, 128, 128, {0, 0, 0}},
               {255, 128, 128, {255, 255, 255}}, {128, 200, 128, {130, 102, 255}}, {100, 150, 170, {165, 55, 142}}};
  for (const auto& c : cases) {
    Planes p(64, 48);
    p.fill(c.y, c.cb, c.cr);
    RGBAPicture out;
    ycbcrToRGBA(p.view(), out);
    EXPECT_EQ(at(out, 10, 10), c.want) << c.y << " " << c.cb << " " << c.cr;
  }
}

// How a step gathers its samples: luma columns alternate 16/235, chroma columns alternate Cb 100/200.
TEST(VideoConvert, BlockMeansPerStep) {
  struct Case {
    int w, h;
    Rgb col0, col1, col2;  // output columns 0, 1 and 2 of row 3
  } cases[] = {
      // step 1: luma as is (16, 235, 16), chroma repeated over pairs of columns (Cb 100, 100, 200)
      {640, 480, {0, 11, 0}, {255, 255, 198}, {0, 0, 145}},
      // step 2: luma mean (16 + 235 + 16 + 235 + 2) / 4 = 126, one chroma sample each: Cb 100, 200, 100
      {1920, 1080, {128, 134, 69}, {128, 113, 255}, {128, 134, 69}},
      // step 3 (odd): luma over three columns (16, 235, 16 -> 89; 235, 16, 235 -> 162); chroma summed over
      // the 3 x 3 luma positions: chroma columns 0,0,1 -> Cb 133; 1,2,2 -> 133; 3,3,4 -> (1500 + 4) / 9 = 167
      {2880, 1620, {85, 84, 96}, {170, 169, 181}, {85, 77, 167}},
      // step 4: luma 126; a 2 x 2 chroma block mean, (4 * 600 + 8) / 16 = 150
      {3840, 2160, {128, 123, 175}, {128, 123, 175}, {128, 123, 175}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    Planes p(c.w, c.h);
    for (int r = 0; r < c.h; ++r)
      for (int x = 0; x < c.w; ++x) p.y[static_cast<std::size_t>(r * p.ys + x)] = x % 2 ? 235 : 16;
    for (std::size_t i = 0; i < p.cb.size(); ++i) p.cb[i] = (i % static_cast<std::size_t>(p.cs)) % 2 ? 200 : 100;
    RGBAPicture out;
    ycbcrToRGBA(p.view(), out);
    EXPECT_EQ(at(out, 0, 3), c.col0);
    EXPECT_EQ(at(out, 1, 3), c.col1);
    EXPECT_EQ(at(out, 2, 3), c.col2);
  }
}

// Spreading rows over workers changes nothing, with padded strides and random samples that clamp.
TEST(VideoConvert, WorkersMatchOneThread) {
  std::mt19937 rng(7);
  RowDispatcher one(1), eight(8);
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{2880, 1620}, std::pair{1000, 300}}) {
    Planes p(w, h, 32);
    for (auto* v : {&p.y, &p.cb, &p.cr})
      for (auto& b : *v) b = static_cast<std::uint8_t>(rng());
    RGBAPicture a, b;
    ycbcrToRGBA(p.view(), a, &one);
    ycbcrToRGBA(p.view(), b, &eight);
    EXPECT_EQ(a.pix, b.pix) << w;
  }
}

TEST(VideoConvert, DestinationReusedOnlyAtItsSize) {
  Planes p(1920, 1080);
  RGBAPicture out;
  ycbcrToRGBA(p.view(), out);
  const std::uint8_t* buf = out.pix.data();
  p.fill(235, 128, 128);
  ycbcrToRGBA(p.view(), out);
  EXPECT_EQ(out.pix.data(), buf);
  EXPECT_EQ(at(out, 959, 539), (Rgb{255, 255, 255}));
  Planes q(320, 240);
  ycbcrToRGBA(q.view(), out);
  EXPECT_EQ(out.w, 320);
  EXPECT_EQ(out.pix.size(), 320u * 240 * 4);
}

TEST(VideoConvert, FullRange) {
  // Uniform pictures: the ends of the range.
  for (auto [yv, want] : {std::pair{255, Rgb{255, 255, 255}}, std::pair{0, Rgb{0, 0, 0}}}) {
    Planes p(6, 4);
    p.fill(yv, 128, 128);
    RGBAPicture out;
    out.w = 6, out.h = 4, out.stride = 24;
    out.pix.assign(96, 0);
    ASSERT_TRUE(ycbcrFullRGBA(p.view(), out));
    EXPECT_EQ(at(out, 5, 3), want);
  }
  // 4:2:0 and 4:4:4: every pixel is the per-sample conversion of its own luma and its chroma sample.
  std::mt19937 rng(3);
  for (auto sub : {ChromaSubsampling::k420, ChromaSubsampling::k444}) {
    const int k = sub == ChromaSubsampling::k444 ? 1 : 2;
    const int w = 7, h = 5, cw = (w + k - 1) / k, ch = (h + k - 1) / k;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(w * h)), cb(static_cast<std::size_t>(cw * ch)), cr(cb);
    for (auto* v : {&y, &cb, &cr})
      for (auto& b : *v) b = static_cast<std::uint8_t>(rng());
    const YCbCrView v{w, h, y.data(), cb.data(), cr.data(), w, cw, sub};
    RGBAPicture out;
    out.w = w, out.h = h, out.stride = 4 * w + 8;
    out.pix.assign(static_cast<std::size_t>(out.stride * h), 0);
    ASSERT_TRUE(ycbcrFullRGBA(v, out));
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w; ++x) {
        std::uint8_t e[3];
        const std::size_t ci = static_cast<std::size_t>((r / k) * cw + x / k);
        ycbcrFullRGB(y[static_cast<std::size_t>(r * w + x)], cb[ci], cr[ci], &e[0], &e[1], &e[2]);
        EXPECT_EQ(at(out, x, r), (Rgb{e[0], e[1], e[2]}));
      }
  }
  // A destination of another size, or chroma quartered, is refused.
  Planes p(6, 4);
  RGBAPicture small;
  small.w = 5, small.h = 4, small.stride = 20;
  small.pix.assign(80, 7);
  EXPECT_FALSE(ycbcrFullRGBA(p.view(), small));
  EXPECT_EQ(small.pix[0], 7);
  small.w = 6, small.stride = 24, small.pix.assign(96, 7);
  EXPECT_FALSE(ycbcrFullRGBA(p.view(ChromaSubsampling::k411), small));
}

}  // namespace
}  // namespace lw
