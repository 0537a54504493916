// The airflow and growth simulations on real engines: long runs stay finite, the sources and puffs, wind
// direction, obstacles, the node limit, edge points, and identical fields for one seed and any worker count.
#include "effects/physics/phys_air_growth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/row_dispatch.h"
#include "effects/physics/phys_engine.h"
#include "effects/physics/phys_grid.h"

namespace lw {
namespace {

// A grid with one box in the middle of the wall.
std::shared_ptr<const physGrid> roomGrid(int n = 48) {
  physOutline box;
  box.id = "box";
  box.cls = "cabinet";
  box.poly = {{0.35, 0.45}, {0.65, 0.45}, {0.65, 0.8}, {0.35, 0.8}};
  const std::vector<physOutline> outlines{box};
  return std::make_shared<const physGrid>(physBuildGrid(outlines, n, false, {}, 16.0 / 9.0, 0, 0, 1, 1, "", {}));
}

physKind kindOf(const std::string& type) {
  static physRegistry* reg = [] {
    auto* r = new physRegistry;
    physRegisterAirAndGrowth(*r);
    return r;
  }();
  return {"phys:" + type, type, "", 0, false, physMakerOf(*reg, type)};
}

template <class Sim>
Sim& simOf(physEngine& e) {
  return dynamic_cast<Sim&>(*e.sim);
}

TEST(PhysAirflow, StaysFiniteAndNonNegativeOverTenMinutes) {
  physCfg cfg;
  cfg.amount = 4;
  cfg.wind = -1;
  auto e = newPhysEngine(kindOf("physAirflow"), roomGrid(), cfg);
  physLock lk = e->lock();
  e->stepN(lk, 36000);
  const AirflowGrid& af = simOf<physAirflow>(*e).af;
  for (std::size_t c = 0; c < af.Density.size(); ++c) {
    ASSERT_TRUE(std::isfinite(af.Density[c]) && af.Density[c] >= 0) << c << " " << af.Density[c];
    ASSERT_TRUE(std::isfinite(af.U[c]) && std::isfinite(af.V[c])) << c;
  }
  e->render(lk);
  for (float f : e->field) ASSERT_TRUE(std::isfinite(f));
}

TEST(PhysAirflow, SourcesEmitWithoutAmountAndWindSidesMirror) {
  struct Case {
    double amount, wind;
    float u;  // the source cells' horizontal velocity
  };
  for (const Case& k : {Case{0, 0, 0.42f}, Case{0, 0.5, 0.7f * 1.0f}, Case{0, -0.5, -0.7f * 1.0f}}) {
    physCfg cfg;
    cfg.amount = k.amount;
    cfg.wind = k.wind;
    auto e = newPhysEngine(kindOf("physAirflow"), roomGrid(), cfg);
    physAirflow& s = simOf<physAirflow>(*e);
    physAirflow before = s;
    s.step(*e, 0);  // dt 0: sources only; no fading, no solver, no puffs
    const int y = s.af.H - 3;
    int sources = 0;
    for (int x = 2; x < s.af.W - 2; x += 7) {
      const std::size_t c = s.af.idx(x, y);
      ASSERT_EQ(s.af.Solid[c], 0);
      EXPECT_FLOAT_EQ(s.af.Density[c] - before.af.Density[c], 0.06f) << x;
      EXPECT_FLOAT_EQ(s.af.U[c], k.u) << k.wind;
      EXPECT_FLOAT_EQ(s.af.V[c], -1.6f);
      ++sources;
    }
    EXPECT_EQ(sources, 7);
    EXPECT_EQ(s.puff, 0);
  }
}

TEST(PhysAirflow, SolidSourceCellsNeverEmit) {
  physOutline floorBox;
  floorBox.id = "bench";
  floorBox.cls = "cabinet";
  floorBox.poly = {{0.0, 0.8}, {1.0, 0.8}, {1.0, 1.0}, {0.0, 1.0}};
  const std::vector<physOutline> outlines{floorBox};
  auto grid = std::make_shared<const physGrid>(physBuildGrid(outlines, 48, false, {}, 16.0 / 9.0, 0, 0, 1, 1, "", {}));
  physCfg cfg;
  cfg.amount = 4;
  auto e = newPhysEngine(kindOf("physAirflow"), grid, cfg);
  physLock lk = e->lock();
  e->stepN(lk, 120);  // 8 s of puffs whose seven draws all land in the bench
  const AirflowGrid& af = simOf<physAirflow>(*e).af;
  for (float d : af.Density) EXPECT_EQ(d, 0.0f);
}

TEST(PhysBiophilic, GrowsFromTheRootTowardsEdgesAndStopsAtTheNodeLimit) {
  auto grid = roomGrid();
  const std::vector<SubpixelEdgePoint> edges = physSolidEdgePoints(*grid);
  ASSERT_FALSE(edges.empty());
  for (const SubpixelEdgePoint& p : edges) {
    const int x = static_cast<int>(std::lround(p.X * grid->w)), y = static_cast<int>(std::lround(p.Y * grid->h));
    EXPECT_TRUE(grid->solidAt(x, y));
    EXPECT_TRUE(x > 0 && y > 0 && x < grid->w - 1 && y < grid->h - 1);
  }
  auto e = newPhysEngine(kindOf("physBiophilic"), grid, physCfg{});
  physBiophilic& s = simOf<physBiophilic>(*e);
  const std::size_t stride = edges.size() > 220 ? edges.size() / 220 : 1;
  EXPECT_EQ(s.net.Attractors.size(), (edges.size() + stride - 1) / stride);
  s.step(*e, 1.0);  // 25 growth steps owed, at most 12 run
  EXPECT_GT(s.net.Nodes.size(), 1u);
  EXPECT_DOUBLE_EQ(s.acc, 0);

  while (s.net.Nodes.size() < kBiophilicNodeLimit) {
    auto n = std::make_shared<GrowthNode>();
    n->ID = static_cast<int>(s.net.Nodes.size());
    n->ParentID = 0;
    s.net.Nodes.push_back(n);
  }
  s.step(*e, 1.0);
  EXPECT_EQ(s.net.Nodes.size(), static_cast<std::size_t>(kBiophilicNodeLimit));
}

TEST(PhysBiophilic, EmptyRoomNeverGrowsAndDrawsNothing) {
  auto grid = std::make_shared<const physGrid>(physBuildGrid({}, 48, false, {}, 16.0 / 9.0, 0, 0, 1, 1, "", {}));
  auto e = newPhysEngine(kindOf("physBiophilic"), grid, physCfg{});
  physLock lk = e->lock();
  e->stepN(lk, 600);
  e->render(lk);
  EXPECT_EQ(simOf<physBiophilic>(*e).net.Nodes.size(), 1u);
  for (float f : e->field) EXPECT_EQ(f, 0.0f);
}

TEST(PhysAirGrowth, OneSeedGivesTheSameFieldsOnOneAndEightWorkers) {
  RowDispatcher one(1), eight(8);
  for (const char* type : {"physAirflow", "physBiophilic"}) {
    std::vector<float> fields[2];
    RowDispatcher* pools[2] = {&one, &eight};
    for (int i = 0; i < 2; ++i) {
      physCfg cfg;
      cfg.seed = 77;
      cfg.amount = 2;
      auto e = newPhysEngine(kindOf(type), roomGrid(96), cfg);
      e->pool = pools[i];
      physLock lk = e->lock();
      double now = 10;
      for (int f = 0; f < 900; ++f) {
        e->advance(lk, now, 1);
        now += 1.0 / 60;
      }
      e->render(lk);
      fields[i] = e->field;
    }
    EXPECT_EQ(fields[0], fields[1]) << type;
    EXPECT_TRUE(std::any_of(fields[0].begin(), fields[0].end(), [](float f) { return f > 0; })) << type;
  }
}

}  // namespace
}  // namespace lw
