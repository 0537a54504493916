// The collision grid on a synthetic 16:9 room: sizes, which object wins a cell, open-topped boxes, ledges,
// pour columns, the top inlet, and the distance field against a plain brute-force chamfer distance.
#include "effects/physics/phys_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lw {
namespace {

constexpr double kAspect = 16.0 / 9.0;

physOutline rect(const char* id, double x0, double y0, double x1, double y1, std::uint8_t roles = 0) {
  physOutline o;
  o.id = id;
  o.poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  o.roles = roles;
  o.mat = "wood";
  return o;
}

physGrid build(const std::vector<physOutline>& outlines, int n, bool boxes, std::vector<Point> own = {},
               std::vector<Point> lit = {}, const std::string& ownID = "", const physSurfMask* mask = nullptr) {
  return physBuildGrid(outlines, n, boxes, own, kAspect, 0, 0, 1, 1, ownID, lit, mask);
}

bool solid(const physGrid& g, int x, int y) { return g.solid[static_cast<std::size_t>(y) * g.w + x] != 0; }

TEST(PhysGrid, Sizes) {
  struct Case {
    double aspect, x0, y0, x1, y1;
    int n, w, h;
  } cases[] = {
      {kAspect, 0, 0, 1, 1, 320, 320, 180},  {kAspect, 0, 0, 0.1, 1, 320, 57, 320},
      {kAspect, 0, 0, 1, 0.001, 320, 320, 12}, {kAspect, 0, 0, 0.001, 1, 320, 12, 320},
      {kAspect, 0.5, 0, 0.5, 1, 320, 320, 180}, {kAspect, 0.7, 0.2, 0.3, 0.9, 320, 320, 180},
      {0, 0, 0, 1, 1, 320, 320, 180},          {-1, 0, 0, 1, 1, 96, 96, 54},
      {1, 0, 0, 1, 1, 48, 48, 48},             {kAspect, 0, 0, 1, 1, 8, 12, 12},
      {std::nan(""), std::nan(""), 0, 1, 1, 320, 320, 180},
  };
  for (const Case& c : cases) {
    const physGrid g = physBuildGrid({}, c.n, false, {}, c.aspect, c.x0, c.y0, c.x1, c.y1, "", {});
    EXPECT_EQ(g.w, c.w) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << " aspect " << c.aspect;
    EXPECT_EQ(g.h, c.h) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << " aspect " << c.aspect;
    EXPECT_EQ(g.solid.size(), static_cast<std::size_t>(g.w) * g.h);
  }
}

// The room: a shelf with a vase standing inside its outline, a bowl that is a container, the wall as the
// simulation's own polygon and a lit hull whose top edge slopes down to the right.
struct Room {
  std::vector<physOutline> outlines = {rect("shelf", 0.1, 0.5, 0.4, 0.9), rect("vase", 0.2, 0.6, 0.3, 0.7),
                                       rect("bowl", 0.6, 0.7, 0.8, 0.9, kRoleContainer)};
  std::vector<Point> wall = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Point> lit = {{0, 0.05}, {1, 0.25}, {1, 1}, {0, 1}};
};

TEST(PhysGrid, SmallerObjectsWinTheirCellsWhateverTheOrder) {
  Room room;
  for (bool reversed : {false, true}) {
    std::vector<physOutline> list = room.outlines;
    if (reversed) std::reverse(list.begin(), list.end());
    const physGrid g = build(list, 320, false);
    auto idAt = [&](int x, int y) {
      const int k = g.objAt(x, y);
      return k < 0 ? std::string("-") : g.objs[static_cast<std::size_t>(k)].id;
    };
    // Vase cells: x 64..95, y 108..125; shelf cells: x 32..127, y 90..161.
    EXPECT_EQ(idAt(80, 115), "vase");
    EXPECT_EQ(idAt(63, 115), "shelf");
    EXPECT_EQ(idAt(32, 90), "shelf");
    EXPECT_EQ(idAt(31, 90), "-");
    EXPECT_EQ(idAt(127, 161), "shelf");
    EXPECT_EQ(idAt(128, 161), "-");
    const physObj& vase = g.objs[static_cast<std::size_t>(g.objAt(80, 115))];
    EXPECT_EQ(vase.cells, 32 * 18);
    EXPECT_EQ(vase.x0, 64);
    EXPECT_EQ(vase.x1, 95);
    EXPECT_EQ(vase.y0, 108);
    EXPECT_EQ(vase.y1, 125);
    EXPECT_DOUBLE_EQ(vase.cx, 79.5);
    EXPECT_EQ(vase.top, std::vector<int>(32, 108));
    EXPECT_EQ(vase.mat, "wood");
    const physObj& shelf = g.objs[static_cast<std::size_t>(g.objAt(40, 100))];
    EXPECT_EQ(shelf.cells, 96 * 72 - 32 * 18);
    EXPECT_EQ(shelf.top[64 - 32], 90);
    EXPECT_TRUE(solid(g, 80, 115));  // without containers every object cell is solid
  }
  // Equal boxes: the later outline wins.
  const physGrid twins = build({rect("a", 0.2, 0.2, 0.3, 0.3), rect("b", 0.2, 0.2, 0.3, 0.3)}, 320, false);
  EXPECT_EQ(twins.objs[static_cast<std::size_t>(twins.objAt(80, 45))].id, "b");
  EXPECT_EQ(twins.objs[0].cells, 0);
  EXPECT_TRUE(twins.objs[0].top.empty());
}

TEST(PhysGrid, ContainersAreOpenTopped) {
  // 24 x 24 cells (aspect 1); a box over cells 4..11 x 6..13 and a one-cell-thick bar at row 18.
  const std::vector<physOutline> outlines = {rect("box", 4 / 24.0, 6 / 24.0, 12 / 24.0, 14 / 24.0),
                                             rect("bar", 14 / 24.0, 18 / 24.0, 20 / 24.0, 19 / 24.0)};
  const physGrid g = physBuildGrid(outlines, 24, true, {}, 1, 0, 0, 1, 1, "", {});
  ASSERT_EQ(g.w, 24);
  for (int y = 6; y <= 13; ++y) {
    for (int x = 4; x <= 11; ++x) {
      const bool wallCell = x == 4 || x == 11 || y == 13;
      EXPECT_EQ(solid(g, x, y), wallCell) << x << "," << y;
    }
  }
  for (int x = 14; x <= 19; ++x) EXPECT_TRUE(solid(g, x, 18)) << x;
  // The interior rests on the box's bottom: those are ledges, and so are the cells on top of the bar.
  auto isLedge = [&](int x, int y) {
    return std::find(g.ledges.begin(), g.ledges.end(), y * g.w + x) != g.ledges.end();
  };
  EXPECT_TRUE(isLedge(7, 12));
  EXPECT_FALSE(isLedge(7, 11));
  EXPECT_TRUE(isLedge(16, 17));
  EXPECT_TRUE(isLedge(1, 22));  // floor
  EXPECT_FALSE(isLedge(0, 22)); // the border column is solid
  // Border: bottom row and side columns solid, top row open.
  EXPECT_TRUE(solid(g, 0, 0));
  EXPECT_TRUE(solid(g, 23, 5));
  EXPECT_TRUE(solid(g, 10, 23));
  EXPECT_FALSE(solid(g, 10, 0));
}

TEST(PhysGrid, OwnSurfaceLitHullAndTopInlet) {
  Room room;
  room.outlines.push_back(rect("me", 0.45, 0.3, 0.55, 0.5));
  const physGrid g = build(room.outlines, 320, false, room.wall, room.lit, "me");
  // The own surface is never its own obstacle.
  EXPECT_EQ(g.objAt(160, 70), -1);
  EXPECT_FALSE(solid(g, 160, 70));
  ASSERT_EQ(g.topInlet.size(), 320u);
  for (int x = 0; x < g.w; x += 17) {
    const double u = (x + 0.5) / 320, edge = 0.05 + 0.2 * u;
    int want = 0;
    while ((want + 0.5) / 180 <= edge) ++want;
    EXPECT_EQ(g.topInlet[static_cast<std::size_t>(x)], want) << x;
    EXPECT_TRUE(solid(g, x, want - 1)) << x;  // above the hull is solid
  }
  // Objects outside the lit hull lose their cells.
  const physGrid high = build({rect("high", 0.9, 0.0, 0.95, 0.1)}, 320, false, {}, room.lit);
  EXPECT_EQ(high.objs[0].cells, 0);

  struct Spawn {
    double x, y, offset;
    double wantY;
    bool ok;
  } spawns[] = {
      {5.5, 40, 1, 10 + 1, true},     // inlet 10 in column 5
      {5.5, 40, 200, 210, false},     // below the grid
      {-3, 40, 0, 0, false},          // column 0's inlet, but the point itself lies in the side wall
  };
  spawns[2].wantY = g.topInlet[0];
  for (const Spawn& s : spawns) {
    const physSpawn r = g.topSpawn(s.x, s.y, s.offset);
    EXPECT_EQ(r.y, s.wantY) << s.x;
    EXPECT_EQ(r.ok, s.ok) << s.x;
  }
  const physGrid plain = build({}, 64, false);
  EXPECT_TRUE(plain.topInlet.empty());
  EXPECT_EQ(plain.topSpawn(3, 7.5, 2).y, 7.5);
  EXPECT_TRUE(plain.topSpawn(3, 7.5, 2).ok);
  // A column whose lit area never starts has no inlet.
  const physGrid dark = build({}, 64, false, {}, {{0, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}});
  EXPECT_EQ(dark.topInlet[60], dark.h);
  EXPECT_FALSE(dark.topSpawn(60.2, 3, 0).ok);
  EXPECT_EQ(dark.topSpawn(60.2, 3, 0).y, 3);
}

TEST(PhysGrid, PourColumns) {
  Room room;
  // The bowl is the only container: only its column is a pour column.
  const physGrid g = build(room.outlines, 320, true);
  EXPECT_EQ(g.streams, std::vector<int>{224});
  // Without container roles the widest objects come first: shelf (x 32..127, centre 79.5 -> 80), then bowl.
  room.outlines[2].roles = 0;
  EXPECT_EQ(build(room.outlines, 320, true).streams, (std::vector<int>{80, 224}));
  // Two large objects 7 columns apart: only the first one's column.
  const physGrid near = build({rect("a", 0.1, 0.2, 0.3, 0.3), rect("b", 0.1 + 7 / 320.0, 0.6, 0.3 + 7 / 320.0, 0.7)},
                              320, false);
  EXPECT_EQ(near.streams, std::vector<int>{64});
  // Every candidate's top cell solid (the lit hull closes the top row): the middle column.
  EXPECT_EQ(build(room.outlines, 320, true, {}, room.lit).streams, std::vector<int>{160});
  EXPECT_EQ(build({}, 64, false).streams, std::vector<int>{32});
}

TEST(PhysGrid, SurfaceClassesForbidResting) {
  physSurfMask mask;
  mask.classify = [](int w, int h, double, double, double, double) {
    std::vector<std::uint8_t> cls(static_cast<std::size_t>(w) * h, 0);
    for (int x = 0; x < w; ++x) cls[static_cast<std::size_t>(h - 1) * w + x] = 7;  // the floor row: steep
    return cls;
  };
  mask.allowsRest = [](std::uint8_t c) { return c != 7; };
  const physGrid g = build({rect("box", 0.25, 0.5, 0.75, 0.75)}, 64, false, {}, {}, "", &mask);
  ASSERT_EQ(g.surf.size(), g.solid.size());
  for (std::int32_t i : g.ledges) EXPECT_LT(i / g.w, g.h - 2) << "ledge on the floor at " << i;
  EXPECT_FALSE(g.ledges.empty());  // the box's top still holds
}

TEST(PhysGrid, DistanceFieldEqualsBruteForceChamfer) {
  Room room;
  for (bool boxes : {false, true}) {
    const physGrid g = build(room.outlines, 64, boxes, {}, room.lit);
    ASSERT_EQ(g.sdf.size(), g.solid.size());
    const double diag = 1.4142135f;
    int checked = 0;
    for (int y = 0; y < g.h; ++y) {
      for (int x = 0; x < g.w; ++x) {
        double best = 1e9;
        for (int sy = 0; sy < g.h; ++sy) {
          for (int sx = 0; sx < g.w; ++sx) {
            if (!solid(g, sx, sy)) continue;
            const double dx = std::abs(sx - x), dy = std::abs(sy - y);
            const double lo = std::min(dx, dy), hi = std::max(dx, dy);
            best = std::min(best, lo * diag + (hi - lo));
          }
        }
        ASSERT_NEAR(g.sdf[static_cast<std::size_t>(y) * g.w + x], best, 1e-4) << x << "," << y;
        ++checked;
      }
    }
    EXPECT_EQ(checked, g.w * g.h);
  }
  // Far from every solid cell but the box walls, the field grows by 1 per orthogonal step.
  const physGrid open = build({}, 64, false);
  for (int x = 1; x < 17; ++x) EXPECT_EQ(open.sdf[static_cast<std::size_t>(18) * open.w + x], x) << x;
  const physDist mid = open.dist(10.5, 18.5);
  EXPECT_NEAR(mid.d, 9.5, 1e-9);
  EXPECT_NEAR(mid.gx, 1, 1e-9);  // away from the left wall
  const physDist far = open.dist(-100, std::nan(""));
  EXPECT_TRUE(std::isfinite(far.d));
}

TEST(PhysGrid, LookupsOutsideAndDegenerateInput) {
  const physGrid g = build({rect("box", 0.25, 0.5, 0.75, 0.75)}, 64, false);
  struct Case {
    int x, y;
    bool solid;
    int obj;
  } cases[] = {{10, -1, false, -1}, {10, -50, false, -1}, {10, g.h, true, -1}, {-1, 5, true, -1},
               {g.w, -3, true, -1}, {32, 25, true, 0},    {32, 5, false, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(g.solidAt(c.x, c.y), c.solid) << c.x << "," << c.y;
    EXPECT_EQ(g.objAt(c.x, c.y), c.obj) << c.x << "," << c.y;
  }
  EXPECT_TRUE(g.solidF(std::nan(""), 5));  // becomes column 0, the solid border

  // Outlines with fewer than 3 points are ignored; more than 32,000 outlines make no obstacle at all.
  physOutline line;
  line.id = "line";
  line.poly = {{0.1, 0.1}, {0.9, 0.9}};
  EXPECT_EQ(build({line}, 64, false).objs[0].cells, 0);
  std::vector<physOutline> many(32001, rect("o", 0.25, 0.5, 0.75, 0.75));
  const physGrid crowded = build(many, 48, false);
  EXPECT_EQ(crowded.objAt(24, 18), -1);
  EXPECT_EQ(crowded.objs.size(), 32001u);
}

TEST(PhysGrid, PolygonBoxAndMainWall) {
  EXPECT_EQ(physPolyBox({}).x1, 1);
  const std::vector<Point> vertical = {{0.3, 0.1}, {0.3, 0.9}};
  const physBox v = physPolyBox(vertical);
  EXPECT_EQ(v.x0, 0);
  EXPECT_EQ(v.y1, 1);
  const std::vector<Point> inside = {{0.2, 0.3}, {0.6, 0.35}, {0.4, 0.8}};
  const physBox b = physPolyBox(inside);
  EXPECT_EQ(b.x0, 0.2);
  EXPECT_EQ(b.y0, 0.3);
  EXPECT_EQ(b.x1, 0.6);
  EXPECT_EQ(b.y1, 0.8);

  auto wall = [](const char* id, bool visible = true) {
    Surface s;
    s.id = id;
    s.cls = "wall";
    s.poly = std::vector<Point>{{0, 0}, {1, 0}, {1, 1}};
    if (!visible) s.visible_ = false;
    return s;
  };
  Project p;
  EXPECT_FALSE(physMainWall(nullptr));
  EXPECT_FALSE(physMainWall(&p));
  p.surfaces.emplace();
  p.surfaces->push_back(wall("w1"));
  p.surfaces->push_back(wall("hidden", false));
  Surface muted = wall("muted");
  muted.muted = true;
  Surface occ = wall("occ");
  occ.occluder = true;
  Surface floor = wall("floor");
  floor.cls = "Wall";
  p.surfaces->push_back(muted);
  p.surfaces->push_back(occ);
  p.surfaces->push_back(floor);
  ASSERT_TRUE(physMainWall(&p));
  EXPECT_EQ(physMainWall(&p)->size(), 3u);
  p.surfaces->push_back(wall("w2"));
  EXPECT_FALSE(physMainWall(&p));  // two walls: no main wall

  Project q;
  Surface quadWall = wall("q");
  quadWall.poly = std::vector<Point>{{0, 0}, {1, 1}};
  quadWall.quad = std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  q.surfaces.emplace();
  q.surfaces->push_back(quadWall);
  ASSERT_TRUE(physMainWall(&q));
  EXPECT_EQ(physMainWall(&q)->size(), 4u);
}

}  // namespace
}  // namespace lw
