#include "project/map_predictor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lw {
namespace {

TEST(MapPredictor, ReadsTheSavedMap) {
  MapCfg m;
  m.mode = "manual";
  m.manual = {Point{0, 0}, Point{1, 0}, Point{1, 1}, Point{0, 1}};
  Predictor p = fiducialPredictor(m);
  ASSERT_TRUE(p.ok);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.forward[i], Homography::identity()[i], 1e-9);

  // Hand-set corners in projector pixels from explicit source corners.
  m.manual = {Point{100, 50}, Point{1800, 80}, Point{1850, 1000}, Point{60, 1020}};
  m.manualSrc = {Point{0.1, 0.1}, Point{0.9, 0.1}, Point{0.9, 0.9}, Point{0.1, 0.9}};
  p = fiducialPredictor(m);
  ASSERT_TRUE(p.ok);
  const Pt c = p.forward.apply(0.9, 0.9);
  EXPECT_NEAR(c.x, 1850, 1e-6);
  EXPECT_NEAR(c.y, 1000, 1e-6);

  // Camera mode uses the pairs, in order; too few pairs or none at all fail.
  m.mode = "camera";
  EXPECT_FALSE(fiducialPredictor(m).ok);
  m.pairs.emplace();
  const Homography truth{{1800, 40, 60, -30, 950, 50, 0.1, -0.05, 1}};
  for (const Point c2 : {Point{0.1, 0.1}, Point{0.8, 0.2}, Point{0.9, 0.85}, Point{0.2, 0.9}, Point{0.5, 0.4}}) {
    const Pt q = truth.apply(c2[0], c2[1]);
    m.pairs->push_back({c2, Point{q.x, q.y}});
    p = fiducialPredictor(m);
    EXPECT_EQ(p.ok, m.pairs->size() >= 4) << m.pairs->size() << " pairs";
  }
  const Pt there = p.forward.apply(0.3, 0.6);
  const Pt want = truth.apply(0.3, 0.6);
  EXPECT_NEAR(there.x, want.x, 1e-6);
  EXPECT_NEAR(there.y, want.y, 1e-6);
  const Pt back = p.inverse.apply(there.x, there.y);
  EXPECT_NEAR(back.x, 0.3, 1e-9);
  EXPECT_NEAR(back.y, 0.6, 1e-9);

  m.mode = "identity";
  p = fiducialPredictor(m);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.forward, Homography::zero());
}

}  // namespace
}  // namespace lw
