#include "calibration/dots/draw_pattern.h"

#include <gtest/gtest.h>

#include "calibration/dots/fake_gray.h"

namespace lw {
namespace {

struct Px {
  int b, g, r;
  bool operator==(const Px&) const = default;
};
Px at(const Frame& f, int x, int y) {
  const std::uint8_t* p = &f.Pix[std::size_t((y * f.W + x) * 4)];
  return {p[0], p[1], p[2]};
}
Frame grey(int w, int h, std::uint8_t v) {
  Frame f = newFrame(w, h);
  std::fill(f.Pix.begin(), f.Pix.end(), v);
  return f;
}
PatternValue dots(std::vector<PatternPoint> pts, double r, int gain = 0, PatternTint tint = {}) {
  PatternValue p;
  p.on = true;
  p.pts = std::move(pts);
  p.r = r;
  p.gain = gain;
  p.tint = tint;
  return p;
}

TEST(DrawPattern, WhatEachStatePaints) {
  PatternValue white;
  white.on = white.white = true;
  PatternValue half = white;
  half.gain = 50;
  PatternValue plane;  // on clear: still painted
  plane.plane = {0, 100, 200, 255};
  plane.pw = 2;
  plane.ph = 2;
  plane.gain = 50;
  const struct {
    const char* what;
    PatternValue p;
    bool drew;
    Px corner, centre;
  } cases[] = {
      {"cleared", PatternValue{}, false, {77, 77, 77}, {77, 77, 77}},
      {"white", white, true, {255, 255, 255}, {255, 255, 255}},
      {"white at 50%", half, true, {128, 128, 128}, {128, 128, 128}},
      {"black (no dots)", dots({}, 0.1), true, {0, 0, 0}, {0, 0, 0}},
      {"white dot", dots({{0.5, 0.5}}, 0.1), true, {0, 0, 0}, {255, 255, 255}},
      {"red dot", dots({{0.5, 0.5}}, 0.1, 0, {255, 0, 0}), true, {0, 0, 0}, {0, 0, 255}},
      {"dot at 99%", dots({{0.5, 0.5}}, 0.1, 99), true, {0, 0, 0}, {252, 252, 252}},
      {"radius 1.5 lights all", dots({{0.5, 0.5}}, 1.5), true, {255, 255, 255}, {255, 255, 255}},
      {"plane", plane, true, {0, 0, 0}, {128, 128, 128}},  // centre samples the last row and column
  };
  for (const auto& c : cases) {
    Frame f = grey(40, 20, 77);
    EXPECT_EQ(drawPattern(c.p, f), c.drew) << c.what;
    EXPECT_EQ(at(f, 0, 0), c.corner) << c.what;
    EXPECT_EQ(at(f, 20, 10), c.centre) << c.what;
    if (c.drew) EXPECT_EQ(f.Pix[3], 255) << c.what;
  }
}

TEST(DrawPattern, DotEdgesAreSoftAndABrighterDotWins) {
  // Radius 10 px around (100.x, 50.x) with a 1.5 px ramp; a second dot 4 px to the right.
  Frame one = grey(200, 100, 0), two = grey(200, 100, 0);
  drawPattern(dots({{0.5, 0.5}}, 0.05, 0, {255, 0, 0}), one);
  drawPattern(dots({{0.5, 0.5}, {0.52, 0.5}}, 0.05, 0, {255, 0, 0}), two);
  const Px inside = at(one, 108, 50), edge = at(one, 110, 50), outside = at(one, 113, 50);
  EXPECT_EQ(inside, (Px{0, 0, 255}));
  EXPECT_GT(edge.r, 0);
  EXPECT_LT(edge.r, 255);
  EXPECT_EQ(outside, (Px{0, 0, 0}));
  EXPECT_EQ(at(two, 110, 50), (Px{0, 0, 255}));  // the second dot is brighter on the first one's edge
  EXPECT_EQ(at(two, 90, 50), at(one, 90, 50));   // and never darkens the first
}

TEST(DrawPattern, PictureIsScaledByNearestSampleWithoutGain) {
  auto pic = std::make_shared<Frame>(newFrame(2, 1));
  pic->Pix = {10, 20, 30, 0, 40, 50, 60, 0};
  PatternValue p;
  p.on = true;
  p.img = pic;
  p.gain = 50;
  Frame f = grey(4, 2, 0);
  ASSERT_TRUE(drawPattern(p, f));
  EXPECT_EQ(at(f, 1, 1), (Px{10, 20, 30}));
  EXPECT_EQ(at(f, 2, 0), (Px{40, 50, 60}));
  EXPECT_EQ(f.Pix[3], 255);
}

TEST(FakeGray, ShowsTheProjectedPatternThroughAFixedView) {
  auto value = [](const gray32& g, int x, int y) { return g.px[std::size_t(y * g.w + x)]; };
  const gray32 dark = fakeGrayOf(PatternValue{});
  ASSERT_EQ(dark.w, 640);
  ASSERT_EQ(dark.h, 480);
  for (float v : dark.px) ASSERT_EQ(v, 20);

  PatternValue white;
  white.on = white.white = true;
  white.gain = 50;
  const gray32 lit = fakeGrayOf(white);
  EXPECT_EQ(value(lit, 320, 240), 120);
  EXPECT_EQ(value(lit, 639, 479), 20);  // outside the projected area

  PatternValue d = white;
  d.pts = {{0.5, 0.5}};
  d.r = 0.02;
  const gray32 dotted = fakeGrayOf(d);
  // The view maps (0.5, 0.5) to about (0.45, 0.54) of the camera frame.
  const double w = 0.05 * 0.5 - 0.02 * 0.5 + 1;
  const int cx = int(640 * (0.8 * 0.5 + 0.1 * 0.5 + 0.08) / w), cy = int(480 * (-0.05 * 0.5 + 0.9 * 0.5 + 0.06) / w);
  EXPECT_EQ(value(dotted, cx, cy), 170);
  d.r = 0;
  EXPECT_EQ(value(fakeGrayOf(d), cx, cy), 120);
}

}  // namespace
}  // namespace lw
