#include "render/room_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lw {
namespace {

constexpr std::int64_t kW = 100, kH = 100;

// A plan over the pixel box (x0, y0, w, h) whose quad is that box: frame (x, y) -> ((x W - x0) / w, ...).
plan boxPlan(std::int64_t si, const std::string& cls, std::int64_t x0, std::int64_t y0, std::int64_t w,
             std::int64_t h) {
  auto s = std::make_shared<Surface>();
  s->id = "s" + std::to_string(si);
  s->cls = cls;
  plan p;
  p.s = s;
  p.si = si;
  p.x0 = x0, p.y0 = y0, p.w = w, p.h = h;
  const double sx = double(kW) / double(w), sy = double(kH) / double(h);
  p.hc = Homography{{sx, 0, -double(x0) / double(w), 0, sy, -double(y0) / double(h), 0, 0, 1}};
  return p;
}

TEST(RoomLayout, RectanglesAndClasses) {
  std::vector<plan> plans;
  plans.push_back(boxPlan(0, "wall", 20, 20, 50, 50));     // the asking surface
  plans.push_back(boxPlan(1, " Chair ", 60, 30, 20, 20));  // half outside: clamped to the right edge
  plans.push_back(boxPlan(2, "Window", 30, 30, 10, 10));
  plans.push_back(boxPlan(3, "floor", 25, 25, 10, 10));    // structural
  plans.push_back(boxPlan(4, "door", 70, 20, 10, 10));     // only touches
  plans.push_back(boxPlan(5, "lamp", 40, 40, 2, 10));
  plans.push_back(boxPlan(6, "lamp", 50, 50, 10, 10));
  plans.back().s = [&] {
    auto s = std::make_shared<Surface>(*plans.back().s);
    s->occluder = true;
    return s;
  }();
  plans.push_back(boxPlan(7, "tv", 60, 60, 5, 5));
  {
    auto s = std::make_shared<Surface>(*plans.back().s);
    s->visible_ = false;
    plans.back().s = s;
  }

  std::vector<fxOutline> m = modernLayoutFor(plans[0], plans, kW, kH);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].Kind, "seat");
  EXPECT_DOUBLE_EQ(m[0].X0, 0.8);
  EXPECT_DOUBLE_EQ(m[0].X1, 1.0);
  EXPECT_DOUBLE_EQ(m[0].V0, 0.2);
  EXPECT_DOUBLE_EQ(m[0].V1, 0.6);
  EXPECT_TRUE(m[0].Contour.empty());
  EXPECT_EQ(m[1].Kind, "window");
  EXPECT_EQ(m[2].Kind, "lamp");
  EXPECT_NEAR(m[2].X1 - m[2].X0, 0.04, 1e-12);

  // The Vesper-10 form names classes only as door, window, picture or object; "Window" is not "window".
  std::vector<fxOutline> v = vesper10LayoutFor(plans[0], plans, kW, kH);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].Kind, "object");
  EXPECT_EQ(v[1].Kind, "object");

  // One surface alone has an empty layout; a box that maps wholly beside the surface is left out.
  EXPECT_TRUE(modernLayoutFor(plans[0], std::span<const plan>(plans.data(), 1), kW, kH).empty());
  plan beside = boxPlan(8, "door", 60, 30, 20, 20);
  plan shifted = plans[0];
  shifted.hc = Homography{{2, 0, -2.4, 0, 2, -0.4, 0, 0, 1}};  // the quad sees the box wholly at u < 0
  EXPECT_FALSE(layoutRectOf(shifted, beside, kW, kH).has_value());
  // A sliver narrower than 0.02 after clamping, and a corner the quad cannot map.
  plan whole = boxPlan(0, "wall", 0, 0, 100, 100);
  EXPECT_FALSE(layoutRectOf(whole, boxPlan(9, "cup", 99, 30, 5, 5), kW, kH).has_value());
  EXPECT_TRUE(layoutRectOf(whole, boxPlan(9, "cup", 97, 30, 5, 5), kW, kH).has_value());
  plan broken = whole;
  broken.hc = Homography{{1, 0, 0, 0, 1, 0, 1, 0, -0.5}};  // no answer at x = 0.5
  EXPECT_FALSE(layoutRectOf(broken, boxPlan(10, "cup", 50, 30, 10, 10), kW, kH).has_value());
  EXPECT_FALSE(layoutRectOf(plans[0], plans[0], kW, kH).has_value());
}

}  // namespace
}  // namespace lw
