#include "render/draw_order.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "render/plan.h"
#include "mapping/scan_inverse.h"
#include "testing/log_lines.h"

namespace lw {
namespace {

using testing::takeLogLines;

TEST(DrawOrder, BackdropsFirstInProjectOrder) {
  std::vector<Surface> in(5);
  const char* classes[] = {"lamp", "wall", "chair", "floor", "ceiling"};
  for (int i = 0; i < 5; ++i) {
    in[i].cls = classes[i];
    in[i].name = std::to_string(i);
  }
  in[0].cls = "Wall";  // capital W is not a backdrop
  const OrderedSurfaces o = backdropOrderedIndexed(in);
  EXPECT_EQ(o.index, (std::vector<std::int64_t>{1, 3, 4, 0, 2}));
  ASSERT_EQ(o.surfaces.size(), 5u);
  EXPECT_EQ(o.surfaces[0].name, "1");
  EXPECT_EQ(o.surfaces[3].name, "0");
  EXPECT_EQ(surfaceTier("Wall"), 1);
  EXPECT_EQ(surfaceTier("floor"), 0);
}

// A 100 x 1 strip whose photo position is its frame position.
plan strip(bool occluder = false) {
  plan p;
  Surface s;
  s.name = "strip";
  s.occluder = occluder;
  p.s = std::make_shared<Surface>(s);
  p.w = 100;
  p.h = 1;
  p.base.assign(100, 255);
  p.mask = p.base;
  return p;
}

std::vector<Point> hullUpTo(double x) { return {{0, -1}, {x, -1}, {x, 2}, {0, 2}}; }

std::size_t kept(const plan& p) {
  std::size_t n = 0;
  for (auto v : p.mask) n += v != 0;
  return n;
}

TEST(LitClip, NinetyPercentClipsNinetyOneRefuses) {
  takeLogLines();
  std::vector<plan> plans{strip()};
  litClipPlans(plans, hullUpTo(0.1), 100, 1, false);  // 90 of 100 blanked: clipped
  EXPECT_EQ(kept(plans[0]), 10u);
  EXPECT_EQ(plans[0].base, std::vector<std::uint8_t>(100, 255));
  EXPECT_TRUE(takeLogLines().empty());

  plans = {strip()};
  litClipPlans(plans, hullUpTo(0.09), 100, 1, false);  // 91 blanked: refused
  EXPECT_EQ(kept(plans[0]), 100u);
  EXPECT_EQ(takeLogLines(),
            std::vector<std::string>{"Lit area: NOT clipping the show - the measured lit area would blank 91% of all "
                                     "content, so it no longer matches this project (did the rig or camera move?). "
                                     "Run Projector reach again, or Clear lit area on the Calibrate projector image "
                                     "page."});
}

TEST(LitClip, CasesThatKeepEverything) {
  takeLogLines();
  struct Case {
    const char* name;
    std::vector<Point> hull;
    bool skip;
  };
  const Case cases[] = {
      {"two-point hull", {{0, 0}, {1, 1}}, false},
      {"skipped under an identity map", hullUpTo(0.5), true},
  };
  for (const Case& c : cases) {
    std::vector<plan> plans{strip()};
    litClipPlans(plans, c.hull, 100, 1, c.skip);
    EXPECT_EQ(kept(plans[0]), 100u) << c.name;
  }
  // A plan whose lookup fails everywhere keeps all of its pixels.
  auto inv = std::make_shared<scanInverse>();
  inv->ProjW = inv->ProjH = inv->CamW = inv->CamH = 1;
  inv->X = inv->Y = {0};
  inv->Valid = {0};
  inv->Disputed = {0};
  std::vector<plan> plans{strip()};
  plans[0].inv = inv;
  litClipPlans(plans, hullUpTo(0.001), 100, 1, false);
  EXPECT_EQ(kept(plans[0]), 100u);
  EXPECT_TRUE(takeLogLines().empty());
}

TEST(LitClip, OccluderUntouchedAndSurfaceOutsideLogged) {
  takeLogLines();
  std::vector<plan> plans{strip(true), strip()};
  // The right half of the second strip lies in the hull; the occluder is neither counted nor clipped.
  plans[1].x0 = 0;
  litClipPlans(plans, {{0.5, -1}, {1, -1}, {1, 2}, {0.5, 2}}, 100, 1, false);
  EXPECT_EQ(kept(plans[0]), 100u);
  EXPECT_EQ(kept(plans[1]), 50u);
  EXPECT_TRUE(takeLogLines().empty());

  // Nine strips inside and one wholly outside: clipped, and the one outside is named.
  std::vector<plan> many;
  for (int i = 0; i < 10; ++i) {
    many.push_back(strip());
    many.back().w = 10;
    many.back().x0 = i * 10;
    many.back().base.assign(10, 255);
    many.back().mask = many.back().base;
  }
  litClipPlans(many, hullUpTo(0.9), 100, 1, false);
  EXPECT_EQ(kept(many[9]), 0u);
  EXPECT_EQ(takeLogLines(),
            std::vector<std::string>{"Lit area: strip lies fully outside the projector's measured lit area - it stays "
                                     "dark. Move it inside the lit area, or re-run Projector reach if the rig moved."});
}

}  // namespace
}  // namespace lw
