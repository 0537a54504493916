// Prepared per-frame forms against the per-pixel forms they replace: equal to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "effects/builtin/modern_bats.h"
#include "effects/builtin/modern_cells.h"
#include "effects/builtin/modern_lightning.h"
#include "effects/builtin/modern_shade.h"

namespace lw {
namespace {

bool same(rgb a, rgb b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ModernPrepared, LightningPlanEqualsStraight) {
  int strikes = 0;
  for (std::int64_t slot = -100; slot < 100; ++slot) {
    auto plan = buildLightningPlan(slot);
    strikes += plan->on;
    if (plan->on) {
      EXPECT_GE(plan->branches.size(), 2u);
      EXPECT_LE(plan->branches.size(), 4u);
      for (double y : {0.0, 0.37, 1.0}) EXPECT_EQ(boltJagTab(y, plan->mainTab, slot, 1), boltJag(y, slot, 1));
    }
    // Times across the slot: before the jitter, during both strokes and late in the fade.
    for (double ph : {0.0, 0.02, 0.2, 0.4, 0.6, 1.5}) {
      double t = static_cast<double>(slot) * 1.6 + ph;
      if (lightningSlot(t) != slot) continue;
      for (int j = 0; j <= 8; ++j) {
        for (int i = 0; i <= 12; ++i) {
          double u = i / 12.0, v = j / 8.0;
          rgb a = fxLightningStrike(u * 1.7, v, u, v, t, rgb{0.6f, 0.7f, 1}, 1.2, *plan);
          rgb b = fxLightningStrikeStraight(u * 1.7, v, u, v, t, rgb{0.6f, 0.7f, 1}, 1.2);
          ASSERT_TRUE(same(a, b)) << slot << " " << t << " " << u << " " << v;
        }
      }
    }
  }
  EXPECT_GT(strikes, 20);  // the slots covered plenty of strikes, on both sides of zero
}

TEST(ModernPrepared, LightningEdges) {
  // Row lengths: 9, 17, 31, 61, 121.
  const int want[] = {9, 17, 31, 61, 121};
  double f = 7;
  for (int i = 0; i < 5; ++i, f *= 2.03) EXPECT_EQ(boltJagRow(4, 1, i, f).size(), static_cast<std::size_t>(want[i]));
  // Jag offsets stay inside the amplitude sum; heights outside 0..1 still answer (from hashes).
  for (double y : {-0.5, 0.0, 0.5, 1.0, 1.5}) EXPECT_LT(std::fabs(boltJag(y, 7, 1)), 0.1504);
  auto plan = buildLightningPlan(9);
  EXPECT_EQ(boltJagTab(1.5, plan->mainTab, 9, 1), boltJag(1.5, 9, 1));
  // No intensity is black; a slot without a strike paints the sky alone.
  std::int64_t quiet = 0;
  while (buildLightningPlan(quiet)->on) ++quiet;
  double t = static_cast<double>(quiet) * 1.6 + 0.5, x = 0.4, y = 0.3;
  EXPECT_EQ(fxLightningStrikeStraight(x, y, 0.4, 0.3, t, rgb{1, 1, 1}, 0), (rgb{}));
  double n = fbm3(x * 1.6 + 0.035 * t, 1.8 * y + 0.05 * t);
  double cloud = 0.04 + 0.14 * smooth(0.35, 0.8, n) * (1 - 0.6 * 0.3);
  EXPECT_EQ(fxLightningStrikeStraight(x, y, 0.4, 0.3, t, rgb{1, 1, 1}, 1),
            tone(0.45 * cloud + 0.015, 0.5 * cloud + 0.015, cloud + 0.05));
  EXPECT_EQ(lightningSlot(3.1), 1);
  EXPECT_EQ(lightningSlot(-0.1), -1);
  EXPECT_EQ(lightningSlot(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ModernPrepared, BatsEqualDirect) {
  for (double t : {0.0, 3.0, 3.3, 12.0, 57.25, -4.0}) {
    auto frame = prepareModernBats(t);
    ASSERT_TRUE(frame);
    for (int j = 0; j <= 30; ++j) {
      for (int i = 0; i <= 40; ++i) {
        double u = i / 40.0, v = j / 30.0;
        fxClaim c = sampleModernBats(&*frame, u, v, t, rgb{0.8f, 0.8f, 1}, rgb{}, 1.1, 1.6);
        ASSERT_TRUE(c.ok);
        ASSERT_TRUE(same(c.c, modernBatsDirect(u, v, t, rgb{0.8f, 0.8f, 1}, 1.1, 1.6))) << t << " " << u << " " << v;
      }
    }
  }
}

TEST(ModernPrepared, BatsEdges) {
  EXPECT_FALSE(prepareModernBats(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(prepareModernBats(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(sampleModernBats(nullptr, 0.5, 0.5, 3, rgb{1, 1, 1}, rgb{}, 1, 1).ok);
  auto f = prepareModernBats(3);
  EXPECT_FALSE(sampleModernBats(&*f, 0.5, 0.5, 3.0000001, rgb{1, 1, 1}, rgb{}, 1, 1).ok);
  auto f0 = prepareModernBats(0);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(f0->bats[i].bx, std::fmod(3 * hash2(i, 1), 1.5) - 0.25);
    EXPECT_EQ(f0->bats[i].flap, fsin(i));
  }
  // A bat's centre is covered by its body: black.
  const modernBatState& b = f0->bats[3];
  EXPECT_EQ(sampleModernBats(&*f0, b.bx, b.by, 0, rgb{1, 1, 1}, rgb{}, 1, 1.5).c, (rgb{}));
  // Far from every bat (no bat is above v = -0.1) with a black colour: only the blue floor.
  EXPECT_EQ(sampleModernBats(&*f0, 0.5, -0.5, 0, rgb{}, rgb{}, 1, 1.5).c, tone(0, 0, 0.01));
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

bool sameV(voronoiResult a, voronoiResult b) {
  return std::memcmp(&a.nearest, &b.nearest, sizeof(double)) == 0 && std::memcmp(&a.gap, &b.gap, sizeof(double)) == 0;
}

TEST(ModernPrepared, CellsEqualDirect) {
  for (double t : {0.0, 3.3, 12.0}) {
    for (double scale : {1.0, 2.5}) {
      auto frame = prepareModernCells(t, scale, 16.0 / 9);
      ASSERT_TRUE(frame);
      for (int k = 0; k < 3; ++k) {
        const modernCellTile* tile = frame->tiles[k].get();
        // A grid over the tile and a margin past it, so both the tile and the fallback answer.
        for (int j = -8; j <= 48; ++j) {
          for (int i = -8; i <= 48; ++i) {
            double x = static_cast<double>(tile->x0) - 1 + (tile->w + 2) * i / 40.0;
            double y = static_cast<double>(tile->y0) - 1 + (tile->h + 2) * j / 40.0;
            ASSERT_TRUE(sameV(voronoi2Prepared(x, y, tile), voronoi2(x, y))) << x << "," << y;
          }
        }
      }
    }
  }
  double nan = std::numeric_limits<double>::quiet_NaN();
  auto frame = prepareModernCells(0, 1, 16.0 / 9);
  voronoiResult a = voronoi2Prepared(nan, 0.5, frame->tiles[0].get()), b = voronoi2(nan, 0.5);
  EXPECT_EQ(a.nearest, b.nearest);
  EXPECT_TRUE(sameV(voronoi2Prepared(0.3, 0.4, nullptr), voronoi2(0.3, 0.4)));
}

TEST(ModernPrepared, CellsEqualDirectOnAMillionRandomPoints) {
  // Frames for a spread of times, scales and aspects; points over each tile, its margin and far beyond.
  std::mt19937_64 rng(20261217);
  std::uniform_real_distribution<double> unit(0, 1);
  const double times[] = {0, 3.3, 12, -7.5, 1234.5};
  const double scales[] = {0.5, 1, 2.5, 4};
  const double aspects[] = {1, 16.0 / 9, 0.5};
  int checked = 0;
  for (double t : times) {
    for (double scale : scales) {
      for (double aspect : aspects) {
        auto frame = prepareModernCells(t, scale, aspect);
        ASSERT_TRUE(frame);
        for (int k = 0; k < 3; ++k) {
          const modernCellTile* tile = frame->tiles[k].get();
          for (int i = 0; i < 1000000 / (5 * 4 * 3 * 3) + 1; ++i) {
            double x = static_cast<double>(tile->x0) - 2 + (tile->w + 4) * unit(rng);
            double y = static_cast<double>(tile->y0) - 2 + (tile->h + 4) * unit(rng);
            ASSERT_TRUE(sameV(voronoi2Prepared(x, y, tile), voronoi2(x, y))) << x << "," << y;
            ++checked;
          }
        }
      }
    }
  }
  EXPECT_GE(checked, 1000000);
}

TEST(ModernPrepared, CellTilesAndBudget) {
  auto f = prepareModernCells(0, 1, 16.0 / 9);
  ASSERT_TRUE(f);
  struct Want {
    std::int64_t w, h, x0, y0;
  };
  const Want want[] = {{8, 6, -1, -1}, {12, 8, -1, -2}, {15, 10, -1, -2}};
  std::int64_t total = 0;
  for (int k = 0; k < 3; ++k) {
    const modernCellTile& t = *f->tiles[k];
    EXPECT_EQ(t.w, want[k].w) << k;
    EXPECT_EQ(t.h, want[k].h) << k;
    EXPECT_EQ(t.x0, want[k].x0) << k;
    EXPECT_EQ(t.y0, want[k].y0) << k;
    total += t.w * t.h;
  }
  EXPECT_EQ(total, 294);
  EXPECT_TRUE(prepareModernCells(0, 4.5, 16.0 / 9));
  EXPECT_FALSE(prepareModernCells(0, 5, 16.0 / 9));
  EXPECT_FALSE(prepareModernCells(std::numeric_limits<double>::infinity(), 1, 1));
  EXPECT_FALSE(prepareModernCells(0, 1, 1e300));
  EXPECT_TRUE(prepareModernCells(0, 0, 1));  // scale 0 counts as 1
}

}  // namespace
}  // namespace lw
