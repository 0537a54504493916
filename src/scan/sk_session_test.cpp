#include "scan/sk_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <algorithm>
#include <string>
#include <vector>

namespace lw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const skPhotoRect kPhoto{0, 0, 1000, 1000};  // one view pixel is 0.001 of the photo
constexpr double kGrab = 12;

Polygon box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

std::vector<skSurf> surfsOf(const std::vector<Polygon>& polys) {
  std::vector<skSurf> out;
  for (std::size_t i = 0; i < polys.size(); ++i) out.push_back({"sf" + std::to_string(i + 1), "", "wall", polys[i]});
  return out;
}

void press(skSession& s, std::vector<skSurf>& surfs, double nx, double ny, bool add = false) {
  s.Down(surfs, add, nx, ny, nx * kPhoto.w, ny * kPhoto.h, 48, kGrab, kGrab, kPhoto);
}

void expectPoly(const Polygon& got, const Polygon& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "point " << i;
  }
}

TEST(SkSession, NumericHelpers) {
  EXPECT_EQ(skClamp(kNaN), 0);
  EXPECT_EQ(skClamp(-kInf), 0);
  EXPECT_EQ(skClamp(kInf), 0);
  EXPECT_EQ(skClamp(1.5), 1);
  EXPECT_EQ(skClamp(0.25), 0.25);
  EXPECT_FALSE(skFinite(kNaN));
  EXPECT_TRUE(skFinite(-3));
  expectPoly(skCleanPoly(Polygon{{kNaN, 0}, {-1, 0.5}, {0.5, 2}, {0.2, kInf}, {0.3, 0.3}}),
             {{0, 0.5}, {0.5, 1}, {0.3, 0.3}});
  EXPECT_TRUE(skCleanPoly(Polygon{{0.1, 0.1}, {0.2, 0.2}, {kNaN, 0.3}}).empty());
}

// Every case starts from a fresh session over its outlines, runs its steps and checks the result.
TEST(SkSession, EditingEdgeCases) {
  using Surfs = std::vector<skSurf>;
  struct Case {
    std::string name;
    std::vector<Polygon> polys;
    std::function<void(skSession&, Surfs&)> act;
    std::function<void(const skSession&, const Surfs&)> check;
  };
  const Polygon outer = box(0.1, 0.1, 0.9, 0.9), inner = box(0.4, 0.4, 0.6, 0.6);
  const Case cases[] = {
      {"a press with a non-finite coordinate changes nothing, not even Ver", {outer},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         s.Down(f, false, 0.5, kNaN, 500, 500, 48, kGrab, kGrab, kPhoto);
         s.Down(f, false, 0.5, 0.5, kInf, 500, 48, kGrab, kGrab, kPhoto);
       },
       [](const skSession& s, const Surfs&) {
         EXPECT_EQ(s.Ver, 1u);
         EXPECT_FALSE(s.Active());
       }},
      {"a press outside every outline keeps the selection", {outer, inner},
       [](skSession& s, Surfs& f) {
         s.Pick(1);
         press(s, f, 0.95, 0.95);
       },
       [](const skSession& s, const Surfs&) {
         EXPECT_EQ(s.Selection(), std::vector<int>{1});
         EXPECT_FALSE(s.Active());
       }},
      {"nested: a press inside the current outline drags it over a smaller one", {outer, inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         press(s, f, 0.5, 0.55);
       },
       [](const skSession& s, const Surfs&) {
         EXPECT_EQ(s.Sel, 0);
         EXPECT_EQ(s.Mode, skMove);
       }},
      {"nested with PickSmallest: the smaller one is picked and dragged", {outer, inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         s.PickSmallest = true;
         press(s, f, 0.5, 0.55);
         s.Drag(f, 0.6, 0.55);
       },
       [&](const skSession& s, const Surfs& f) {
         EXPECT_EQ(s.Selection(), std::vector<int>{1});
         EXPECT_EQ(s.Mode, skMove);
         expectPoly(f[0].Poly, outer);
         expectPoly(f[1].Poly, box(0.5, 0.4, 0.7, 0.6));
       }},
      {"equal areas under the press: the earlier outline wins", {box(0.25, 0.25, 0.75, 0.75), box(0.375, 0.375, 0.875, 0.875)},
       [](skSession& s, Surfs& f) { press(s, f, 0.5, 0.5); },
       [](const skSession& s, const Surfs&) { EXPECT_EQ(s.Sel, 0); }},
      {"a Shift press on the only key of Multi removes it, the outline stays current", {inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         press(s, f, 0.5, 0.55, true);
       },
       [](const skSession& s, const Surfs&) {
         EXPECT_TRUE(s.Multi.empty());
         EXPECT_EQ(s.Selection(), std::vector<int>{0});
         EXPECT_FALSE(s.Active());
       }},
      {"with two outlines in Multi a press on a corner grabs no point", {box(0.1, 0.1, 0.3, 0.3), box(0.5, 0.5, 0.7, 0.7)},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.2, 0.25, true);
         press(s, f, 0.6, 0.65, true);
         press(s, f, 0.701, 0.7);
       },
       [](const skSession& s, const Surfs&) {
         EXPECT_EQ(s.Selection(), (std::vector<int>{0, 1}));
         EXPECT_EQ(s.Vert, -1);
         EXPECT_FALSE(s.Active());
       }},
      {"a drag collapses a multi-selection and moves exactly one outline", {box(0.1, 0.1, 0.3, 0.3), inner},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.2, 0.25, true);
         press(s, f, 0.5, 0.55, true);
         press(s, f, 0.5, 0.55);
         s.Drag(f, 0.5, 0.65);
       },
       [&](const skSession& s, const Surfs& f) {
         EXPECT_EQ(s.Selection(), std::vector<int>{1});
         expectPoly(f[0].Poly, box(0.1, 0.1, 0.3, 0.3));
         expectPoly(f[1].Poly, box(0.4, 0.5, 0.6, 0.7));
       }},
      {"a drag against the edge stops the outline there with its shape intact", {inner},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.5, 0.55);
         s.Drag(f, 1.7, -0.2);
       },
       [](const skSession&, const Surfs& f) { expectPoly(f[0].Poly, box(0.8, 0, 1, 0.2)); }},
      {"a point is grabbed below the grab radius, moved, and not recorded as big", {inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         press(s, f, 0.61, 0.605);  // 11.2 px from the corner (0.6, 0.6)
         s.Drag(f, 0.9, 0.95);
       },
       [](const skSession& s, const Surfs& f) {
         EXPECT_EQ(s.Vert, 2);
         EXPECT_EQ(s.Mode, skPoint);
         expectPoly(f[0].Poly, {{0.4, 0.4}, {0.6, 0.4}, {0.9, 0.95}, {0.4, 0.6}});
         EXPECT_FALSE(s.Big.has_value());
       }},
      {"a move of 0.03 or less is not big", {inner},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.45, 0.5);
         s.Drag(f, 0.48, 0.5);
       },
       [](const skSession& s, const Surfs&) { EXPECT_FALSE(s.Big.has_value()); }},
      {"a move of 0.031 is big", {inner},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.45, 0.5);
         s.Drag(f, 0.481, 0.5);
       },
       [](const skSession& s, const Surfs&) {
         ASSERT_TRUE(s.Big.has_value());
         EXPECT_EQ(s.Big->count("sf1"), 1u);
       }},
      {"a drag rotation up to 0.05 rad is not big", {inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         press(s, f, 0.5, 0.452);  // the handle, 48 px above the centre
         const double a = -std::numbers::pi / 2 + 0.0499;
         s.Drag(f, 0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a));
       },
       [](const skSession& s, const Surfs&) {
         EXPECT_EQ(s.Mode, skRotate);
         EXPECT_FALSE(s.Big.has_value());
       }},
      {"a drag rotation past 0.05 rad is big and points past the edge flatten",
       {{{0, 0.45}, {0.1, 0.45}, {0.2, 0.45}, {0.3, 0.45}, {1, 0.45}, {1, 0.55}, {0, 0.55}}},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         const PtOk h = s.HandleNorm(f, 48, kPhoto.h);
         const PtOk c = s.Centroid(f);
         press(s, f, h.x, h.y);
         s.Drag(f, c.x + 0.3, c.y);  // a quarter turn: the far right end swings below the photo
       },
       [](const skSession& s, const Surfs& f) {
         EXPECT_EQ(s.Mode, skRotate);
         ASSERT_TRUE(s.Big.has_value());
         EXPECT_EQ(s.Big->count("sf1"), 1u);
         EXPECT_EQ(std::count_if(f[0].Poly.begin(), f[0].Poly.end(), [](const Pt& p) { return p.y == 1; }), 2);
       }},
      {"RotateBy of any angle is big", {inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         EXPECT_TRUE(s.RotateBy(f, 0.001));
       },
       [](const skSession& s, const Surfs&) { EXPECT_TRUE(s.Big.has_value() && s.Big->count("sf1")); }},
      {"AddPoint splits the earliest longest side; on coincident points it is refused", {inner, box(0.2, 0.2, 0.2, 0.2)},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         EXPECT_TRUE(s.AddPoint(f));
         s.Pick(1);
         EXPECT_FALSE(s.AddPoint(f));
       },
       [](const skSession&, const Surfs& f) {
         expectPoly(f[0].Poly, {{0.4, 0.4}, {0.5, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}});
       }},
      {"AddPoint on the closing side appends the point", {{{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}, {0.1, 0.9}}},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         EXPECT_TRUE(s.AddPoint(f));
       },
       [](const skSession& s, const Surfs& f) {
         EXPECT_EQ(s.Vert, 4);
         EXPECT_NEAR(f[0].Poly[4].y, 0.5, 1e-12);
       }},
      {"DelPoint keeps at least three points", {inner, {{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}}},
       [](skSession& s, Surfs& f) {
         s.Pick(1);
         s.Vert = 0;
         EXPECT_FALSE(s.DelPoint(f));
         s.Pick(0);
         s.Vert = 1;
         EXPECT_TRUE(s.DelPoint(f));
       },
       [](const skSession& s, const Surfs& f) {
         EXPECT_EQ(s.Vert, -1);
         expectPoly(f[0].Poly, {{0.4, 0.4}, {0.6, 0.6}, {0.4, 0.6}});
         EXPECT_EQ(f[1].Poly.size(), 3u);
       }},
      {"paste of a copied triangle onto a square spans the square's box", {{{0.1, 0.1}, {0.3, 0.2}, {0.1, 0.3}}, inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         EXPECT_EQ(s.CopyShape(f).count, 3);
         s.Pick(1);
         EXPECT_TRUE(s.PasteShape(f));
       },
       [](const skSession&, const Surfs& f) { expectPoly(f[1].Poly, {{0.4, 0.4}, {0.6, 0.5}, {0.4, 0.6}}); }},
      {"paste with nothing copied is refused", {inner},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         EXPECT_FALSE(s.PasteShape(f));
       },
       [&](const skSession&, const Surfs& f) { expectPoly(f[0].Poly, inner); }},
      {"ResetBox of a flat outline gives four corners in pairs", {{{0.1, 0.5}, {0.7, 0.5}, {0.4, 0.5}}},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         EXPECT_TRUE(s.ResetBox(f));
       },
       [](const skSession&, const Surfs& f) { expectPoly(f[0].Poly, {{0.1, 0.5}, {0.7, 0.5}, {0.7, 0.5}, {0.1, 0.5}}); }},
      {"Scale refuses 0, negative and NaN factors and clamps past the edge", {box(0.1, 0.1, 0.3, 0.3)},
       [](skSession& s, Surfs& f) {
         s.Pick(0);
         for (double bad : {0.0, -1.0, kNaN}) EXPECT_FALSE(s.Scale(f, bad)) << bad;
         EXPECT_TRUE(s.Scale(f, 3));
       },
       [](const skSession&, const Surfs& f) { expectPoly(f[0].Poly, box(0, 0, 0.5, 0.5)); }},
      {"Nudge leaves an outline at the right edge and moves the others", {box(0.8, 0.1, 1, 0.3), inner},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.9, 0.2, true);
         press(s, f, 0.5, 0.5, true);
         EXPECT_TRUE(s.Nudge(f, 0.01, 0));
       },
       [&](const skSession&, const Surfs& f) {
         expectPoly(f[0].Poly, box(0.8, 0.1, 1, 0.3));
         expectPoly(f[1].Poly, box(0.41, 0.4, 0.61, 0.6));
       }},
      {"a gesture that never moved ends with an empty word and Abort puts nothing back", {inner},
       [](skSession& s, Surfs& f) {
         press(s, f, 0.5, 0.55);
         EXPECT_EQ(s.Up(), "");
         press(s, f, 0.5, 0.55);
         const std::uint64_t ver = s.Ver;
         EXPECT_FALSE(s.Abort(f));
         EXPECT_EQ(s.Ver, ver);
       },
       [](const skSession& s, const Surfs&) { EXPECT_FALSE(s.Active()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skSession s = newSkSession();
    Surfs f = surfsOf(c.polys);
    c.act(s, f);
    c.check(s, f);
  }
}

TEST(SkSession, GestureWordsAndAbort) {
  std::vector<skSurf> f = surfsOf({box(0.4, 0.4, 0.6, 0.6)});
  skSession s = newSkSession();
  press(s, f, 0.5, 0.55);
  s.Drag(f, 0.6, 0.55);
  EXPECT_EQ(s.Up(), "moved");
  expectPoly(f[0].Poly, box(0.5, 0.4, 0.7, 0.6));

  press(s, f, 0.6, 0.5);
  s.Drag(f, 0.3, 0.3);
  const std::uint64_t ver = s.Ver;
  EXPECT_TRUE(s.Abort(f));
  EXPECT_EQ(s.Ver, ver + 1);
  expectPoly(f[0].Poly, box(0.5, 0.4, 0.7, 0.6));
  EXPECT_EQ(s.Selection(), std::vector<int>{0});

  s.Pick(0);
  press(s, f, 0.6, 0.452);  // the rotate handle
  s.Drag(f, 0.9, 0.5);
  EXPECT_EQ(s.Up(), "rotated");
  const auto big = s.TakeBig();
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->count("sf1"), 1u);
  EXPECT_FALSE(s.Big.has_value());
}

TEST(SkSession, LongDragEndsBitIdenticalToOneStep) {
  const Polygon start = {{0.1234, 0.2345}, {0.4567, 0.1111}, {0.3333, 0.5678}, {0.15, 0.49}};
  auto drag = [&](int steps) {
    std::vector<skSurf> f = surfsOf({start});
    skSession s = newSkSession();
    press(s, f, 0.3, 0.3);
    for (int i = 1; i < steps; ++i) s.Drag(f, 0.3 + 0.2 * std::sin(i * 0.7), 0.3 + 0.1 * std::cos(i * 1.3));
    s.Drag(f, 0.511, 0.423);
    EXPECT_EQ(s.Up(), "moved");
    return f[0].Poly;
  };
  const Polygon one = drag(1), many = drag(1000);
  ASSERT_EQ(one.size(), many.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], many[i]) << i;
}

}  // namespace
}  // namespace lw
