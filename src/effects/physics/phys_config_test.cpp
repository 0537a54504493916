// The configuration: the worked example, every clamp and default edge, and the printed form.
#include "effects/physics/phys_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lw {
namespace {

physKind row(const char* id, double fill, bool boxes) { return {id, "Row", "physics", fill, boxes, {}}; }

TEST(PhysConfig, WorkedExample) {
  Phys p;
  p.amount = 6;
  p.fill = 0.99;
  p.wind = -3;
  p.noboxes = true;
  p.noloop = false;
  const physCfg c = physResolve(row("phys:water", 0.45, true), &p, {1, 0, 0}, {0, 0, 1}, 0);
  EXPECT_EQ(c.amount, 4);
  EXPECT_EQ(c.gravity, 1);
  EXPECT_EQ(c.wind, -1);
  EXPECT_EQ(c.fill, 0.95);
  EXPECT_FALSE(c.boxes);
  EXPECT_TRUE(c.loop);
  EXPECT_EQ(c.size, 1);
  EXPECT_EQ(c.seed, 0x9e3779b97f4a7c15ULL);
  EXPECT_EQ(c.c1, (rgb{1, 0, 0}));
  EXPECT_EQ(c.c2, (rgb{0, 0, 1}));
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(PhysConfig, ClampsAndDefaults) {
  struct Case {
    const char* what;
    const char* id;
    double rowFill;
    bool rowBoxes;
    void (*set)(Phys&);
    double size;
    void (*check)(const physCfg&);
  } cases[] = {
      {"no params keep defaults and the row's values", "phys:aquarium", 0.8, true, nullptr, 1,
       [](const physCfg& c) {
         EXPECT_EQ(c.amount, 1);
         EXPECT_EQ(c.gravity, 1);
         EXPECT_EQ(c.fill, 0.8);
         EXPECT_TRUE(c.boxes);
         EXPECT_TRUE(c.loop);
         EXPECT_EQ(c.wind, 0);
       }},
      {"zero and negative keep defaults", "phys:sand", 0.4, true,
       [](Phys& p) { p.amount = 0, p.gravity = -1, p.fill = 0, p.species = -3; },
       1,
       [](const physCfg& c) {
         EXPECT_EQ(c.amount, 1);
         EXPECT_EQ(c.gravity, 1);
         EXPECT_EQ(c.fill, 0.4);
         EXPECT_EQ(c.species, 0);
       }},
      {"caps", "phys:sand", 0.4, true, [](Phys& p) { p.amount = 4.5, p.gravity = 9, p.fill = 0.95, p.wind = 1.5; },
       1,
       [](const physCfg& c) {
         EXPECT_EQ(c.amount, 4);
         EXPECT_EQ(c.gravity, 4);
         EXPECT_EQ(c.fill, 0.95);
         EXPECT_EQ(c.wind, 1);
       }},
      {"in range passes", "phys:sand", 0.4, true,
       [](Phys& p) { p.amount = 0.5, p.gravity = 2, p.fill = 0.3, p.wind = 0.25, p.species = 3; }, 1,
       [](const physCfg& c) {
         EXPECT_EQ(c.amount, 0.5);
         EXPECT_EQ(c.gravity, 2);
         EXPECT_EQ(c.fill, 0.3);
         EXPECT_EQ(c.wind, 0.25);
         EXPECT_EQ(c.species, 3);
       }},
      {"non-finite numbers never reach the configuration", "phys:sand", 0.4, true,
       [](Phys& p) {
         p.amount = nan, p.gravity = inf, p.fill = nan, p.wind = nan;
         p.anchor_x = nan, p.anchor_y = -inf;
       },
       nan,
       [](const physCfg& c) {
         EXPECT_EQ(c.amount, 1);
         EXPECT_EQ(c.gravity, 4);
         EXPECT_EQ(c.fill, 0.4);
         EXPECT_EQ(c.wind, 0);
         EXPECT_EQ(c.anchorX, 0);
         EXPECT_EQ(c.anchorY, 0);
         EXPECT_EQ(c.size, 1);
       }},
      {"a row without boxes never gains them", "phys:snow", 0.12, false, [](Phys& p) { p.noboxes = false; }, 1,
       [](const physCfg& c) { EXPECT_FALSE(c.boxes); }},
      {"noloop", "phys:sand", 0.4, true, [](Phys& p) { p.noloop = true; }, 1,
       [](const physCfg& c) { EXPECT_FALSE(c.loop); }},
      {"seed 0 keeps the default", "phys:sand", 0.4, true, [](Phys& p) { p.seed = 0; }, 1,
       [](const physCfg& c) { EXPECT_EQ(c.seed, kPhysDefaultSeed); }},
      {"negative seed keeps its 64 bits", "phys:sand", 0.4, true, [](Phys& p) { p.seed = -1; }, 1,
       [](const physCfg& c) { EXPECT_EQ(c.seed, ~0ULL); }},
      {"quality high on a fluid", "phys:water", 0.45, true, [](Phys& p) { p.quality = "high"; }, 1,
       [](const physCfg& c) { EXPECT_TRUE(c.hi); }},
      {"quality High", "phys:water", 0.45, true, [](Phys& p) { p.quality = "High"; }, 1,
       [](const physCfg& c) { EXPECT_FALSE(c.hi); }},
      {"quality with a trailing space", "phys:water", 0.45, true, [](Phys& p) { p.quality = "high "; }, 1,
       [](const physCfg& c) { EXPECT_FALSE(c.hi); }},
      {"quality high on a non-fluid", "phys:sand", 0.4, true, [](Phys& p) { p.quality = "high"; }, 1,
       [](const physCfg& c) { EXPECT_FALSE(c.hi); }},
      {"size 5", "phys:sand", 0.4, true, nullptr, 5, [](const physCfg& c) { EXPECT_EQ(c.size, 3); }},
      {"size 0.1", "phys:sand", 0.4, true, nullptr, 0.1, [](const physCfg& c) { EXPECT_EQ(c.size, 0.4); }},
      {"size -2", "phys:sand", 0.4, true, nullptr, -2, [](const physCfg& c) { EXPECT_EQ(c.size, 1); }},
      {"size 1.5", "phys:sand", 0.4, true, nullptr, 1.5, [](const physCfg& c) { EXPECT_EQ(c.size, 1.5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Phys p;
    if (c.set) c.set(p);
    c.check(physResolve(row(c.id, c.rowFill, c.rowBoxes), c.set ? &p : nullptr, {}, {}, c.size));
  }
}

TEST(PhysConfig, ListsAreCopiedAndTheTextCoversEveryField) {
  Phys p;
  p.pixel_obstacles = {"a", "b"};
  p.vx = {0.5, 2};
  p.character = "cat";
  p.pixel_options = "o";
  p.cpu_material = true;
  p.tint = true;
  p.anchor_x = 0.25;
  p.anchor_y = 0.75;
  const physKind k = row("phys:water", 0.45, true);
  const physCfg c = physResolve(k, &p, {1, 1, 1}, {}, 1);
  p.pixel_obstacles.push_back("c");
  p.vx[0] = 9;
  EXPECT_EQ(c.pixelObstacles, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.vx, (std::vector<double>{0.5, 2}));

  // Changing any single field changes the printed form; equal configurations print alike.
  const std::string base = physCfgText(c);
  EXPECT_EQ(physCfgText(physCfg(c)), base);
  std::vector<void (*)(physCfg&)> edits = {
      [](physCfg& x) { x.cpuMaterial = false; },       [](physCfg& x) { x.pixelOptions = "p"; },
      [](physCfg& x) { x.pixelObstacles.pop_back(); },  [](physCfg& x) { x.pixelObstacles = {"a,b"}; },
      [](physCfg& x) { x.amount = 2; },                 [](physCfg& x) { x.gravity = 2; },
      [](physCfg& x) { x.wind = 0.1; },                 [](physCfg& x) { x.fill = 0.2; },
      [](physCfg& x) { x.loop = false; },               [](physCfg& x) { x.boxes = false; },
      [](physCfg& x) { x.tint = false; },               [](physCfg& x) { x.size = 2; },
      [](physCfg& x) { x.c1.g = 0.5f; },                [](physCfg& x) { x.c2.b = 0.5f; },
      [](physCfg& x) { x.seed = 7; },                   [](physCfg& x) { x.species = 2; },
      [](physCfg& x) { x.character = "dog"; },          [](physCfg& x) { x.anchorX = 0.3; },
      [](physCfg& x) { x.anchorY = 0.3; },              [](physCfg& x) { x.hi = !x.hi; },
      [](physCfg& x) { x.vx.push_back(1); },            [](physCfg& x) { x.c1.r = 0.9999999f; },
  };
  for (std::size_t i = 0; i < edits.size(); ++i) {
    physCfg d = c;
    edits[i](d);
    EXPECT_NE(physCfgText(d), base) << "edit " << i;
  }
}

}  // namespace
}  // namespace lw
