// The engine: replay for a seed over a jittered clock and after a restart, the fixed-step clock's table,
// sampling at the field's edges, the drawing kit, row bands, the pour bodies and the page actions.
#include "effects/physics/phys_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "effects/physics/phys_grid.h"

namespace lw {
namespace {

std::shared_ptr<const physGrid> emptyGrid(int n = 48) {
  return std::make_shared<const physGrid>(physBuildGrid({}, n, false, {}, 16.0 / 9.0, 0, 0, 1, 1, "", {}));
}

// Bouncing particles that take all their randomness from the engine.
class Particles : public physSim, public physStopper {
 public:
  explicit Particles(int* stops = nullptr) : stops_(stops) {}
  void reset(physEngine& e) override {
    ps_.clear();
    for (int i = 0; i < 40; ++i) {
      ps_.push_back({e.rnd.rng(2, e.g->w - 2), e.rnd.rng(2, e.g->h / 2.0), e.rnd.rng(-6, 6), 0});
    }
  }
  void step(physEngine& e, double dt) override {
    for (P& p : ps_) {
      p.vy += 30 * e.cfg.gravity * dt;
      p.vx += e.rnd.rng(-2, 2) * dt;
      const double nx = p.x + p.vx * dt, ny = p.y + p.vy * dt;
      if (e.g->solidF(nx, ny)) {
        p.vy = -0.6 * p.vy;
        p.vx = -0.8 * p.vx;
      } else {
        p.x = nx, p.y = ny;
      }
    }
  }
  void shade(physEngine& e) override {
    for (const P& p : ps_) {
      e.disc(p.x, p.y, 0.6, 1, 0.5f, 0.2f, 0.9f, false);
      e.glow(p.x, p.y, 0.8, 0.2f, 0.3f, 1, 0.4f);
      e.streak(p.x, p.y, p.x - p.vx * 0.05, p.y - p.vy * 0.05, 1, 1, 1, 0.3f);
    }
  }
  void stop() override {
    if (stops_) ++*stops_;
  }

 private:
  struct P {
    double x, y, vx, vy;
  };
  std::vector<P> ps_;
  int* stops_;
};

physKind particlesKind(int* stops = nullptr) {
  return {"phys:test-particles", "Particles", "physics", 0, false,
          [stops] { return std::make_unique<Particles>(stops); }};
}

std::uint64_t fieldHash(const physEngine& e) {
  std::uint64_t h = 14695981039346656037ULL;
  for (float f : e.field) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ULL;
  }
  return h;
}

// Runs frames on a clock whose frame times jitter (and sometimes step back); returns the picture's hash
// at every step count it was rendered at.
std::map<std::int64_t, std::uint64_t> runJittered(physEngine& e, std::uint64_t jitterSeed, double start, int frames) {
  std::map<std::int64_t, std::uint64_t> seen;
  physRand jitter{jitterSeed};
  double now = start;
  for (int i = 0; i < frames; ++i) {
    physLock lk = e.lock();
    e.advance(lk, now, 1);
    e.render(lk);
    seen[e.steps] = fieldHash(e);
    now += jitter.f() < 0.05 ? -0.02 : jitter.rng(0.004, 0.045);
  }
  return seen;
}

TEST(PhysEngine, ReplaysBitIdenticallyForOneSeedAndAfterARestart) {
  auto grid = emptyGrid();
  physCfg cfg;
  cfg.seed = 1234;
  auto a = newPhysEngine(particlesKind(), grid, cfg);
  auto b = newPhysEngine(particlesKind(), grid, cfg);
  const auto runA = runJittered(*a, 1, 100, 300);
  const auto runB = runJittered(*b, 2, 5000, 300);  // another clock, the same pictures per step
  std::size_t common = 0;
  for (const auto& [steps, hash] : runB) {
    if (auto it = runA.find(steps); it != runA.end()) {
      EXPECT_EQ(hash, it->second) << "step " << steps;
      ++common;
    }
  }
  EXPECT_GT(common, 100u);

  {
    physLock lk = a->lock();
    a->restart(lk);
    EXPECT_EQ(a->steps, 0);
    EXPECT_EQ(a->simT, 0);
  }
  const auto again = runJittered(*a, 3, 9000, 300);
  common = 0;
  for (const auto& [steps, hash] : again) {
    if (auto it = runA.find(steps); it != runA.end()) {
      EXPECT_EQ(hash, it->second) << "after restart, step " << steps;
      ++common;
    }
  }
  EXPECT_GT(common, 100u);

  cfg.seed = 99;
  auto c = newPhysEngine(particlesKind(), grid, cfg);
  const auto runC = runJittered(*c, 1, 100, 50);
  EXPECT_NE(runC.rbegin()->second, runA.at(runC.rbegin()->first));
}

struct Counting : physSim {
  void reset(physEngine&) override {}
  void shade(physEngine& e) override { e.add(0, 0, 1, 1, 1, 1); }
  void step(physEngine&, double dt) override { EXPECT_EQ(dt, kPhysDt); }
};

physKind countingKind() { return {"phys:count", "Count", "", 0, false, [] { return std::make_unique<Counting>(); }}; }

TEST(PhysEngine, FixedStepClock) {
  struct Case {
    double now, speed;
    std::int64_t steps;
    double acc;
  } cases[] = {
      {kPhysDt, 1, 1, 0},
      {0.5, 1, 4, 0},  // capped to 0.25 s; 0.25 - 4/60 is still owed, so it is dropped
      {0.04, 1, 2, 0.04 - kPhysDt - kPhysDt},
      {0.04, -2, 4, 0.08 - 4 * kPhysDt},  // 0.0133 s owed is less than a step: carried
      {0.04, 10, 4, 0},
      {0.04, 3, 4, 0},
      {0.04, 0, 0, 0},
      {-0.1, 1, 0, 0},  // a clock going backwards steps nothing
  };
  std::vector<std::string> calls;
  physEngineHooks hooks;
  hooks.inkBeats = [&](physEngine&) { calls.push_back("ink"); };
  hooks.handForces = [&](physEngine&, double dt) { calls.push_back("hand " + std::to_string(dt)); };
  hooks.wallBeats = [&](physEngine&) { calls.push_back("wall"); };
  hooks.playDrive = [&](physEngine&) { calls.push_back("play"); };
  hooks.oiqLive = [&](physEngine&) { calls.push_back("oiq"); };
  hooks.vxLive = [&](physEngine&) { calls.push_back("vx"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "now " << c.now << " speed " << c.speed);
    auto e = newPhysEngine(countingKind(), emptyGrid(), physCfg{});
    e->hooks = &hooks;
    calls.clear();
    physLock lk = e->lock();
    EXPECT_TRUE(e->dirty);  // the first picture comes from the render after reset
    e->advance(lk, 0, c.speed);
    EXPECT_TRUE(e->started);
    EXPECT_EQ(e->steps, 0);
    EXPECT_TRUE(calls.empty());
    e->render(lk);
    EXPECT_FALSE(e->dirty);
    e->advance(lk, c.now, c.speed);
    EXPECT_EQ(e->steps, c.steps);
    EXPECT_NEAR(e->acc, c.acc, 1e-12);
    EXPECT_DOUBLE_EQ(e->simT, static_cast<double>(c.steps) * kPhysDt);
    EXPECT_EQ(e->dirty, c.steps > 0);
    EXPECT_EQ(e->lastNow, c.now);
    if (c.now > 0) {
      EXPECT_EQ(calls, (std::vector<std::string>{"ink", "hand " + std::to_string(std::min(c.now, 0.25)), "wall",
                                                 "play", "oiq", "vx"}));
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }

  // Re-based on the lower reading; in export mode no live input is applied; stepN(0) only marks dirty.
  auto e = newPhysEngine(countingKind(), emptyGrid(), physCfg{});
  e->hooks = &hooks;
  calls.clear();
  physLock lk = e->lock();
  e->exportMode = true;
  e->advance(lk, 10, 1);
  e->advance(lk, 5, 1);
  e->advance(lk, 5 + 0.1, 1);
  EXPECT_EQ(e->steps, 4);
  EXPECT_TRUE(calls.empty());
  e->render(lk);
  e->stepN(lk, 0);
  EXPECT_TRUE(e->dirty);
  EXPECT_EQ(e->steps, 4);
  e->stepN(lk, 3);
  EXPECT_EQ(e->steps, 7);
  e->advance(lk, std::nan(""), 1);  // an unreadable clock changes nothing
  EXPECT_EQ(e->lastNow, 5 + 0.1);
}

TEST(PhysEngine, CallsWithoutTheEnginesLockAreRefused) {
  auto a = newPhysEngine(countingKind(), emptyGrid(), physCfg{});
  auto b = newPhysEngine(countingKind(), emptyGrid(), physCfg{});
  physLock other = b->lock();
  EXPECT_THROW(a->advance(other, 1, 1), std::logic_error);
  physLock none;
  EXPECT_THROW(a->render(none), std::logic_error);
}

// A 12 x 12 grid over the whole image: the field is 24 x 24 cells of 1/24 each.
TEST(PhysEngine, SampleAtTheEdges) {
  auto e = newPhysEngine(countingKind(), emptyGrid(12), physCfg{});
  ASSERT_EQ(e->fw, 24);
  ASSERT_EQ(e->fh, 24);
  auto set = [&](int x, int y, float r, float g, float b, float a) {
    float* p = &e->field[(static_cast<std::size_t>(y) * 24 + x) * 4];
    p[0] = r * a, p[1] = g * a, p[2] = b * a, p[3] = a;
  };
  set(0, 0, 1, 0.5f, 0.25f, 0.8f);
  set(0, 5, 0.2f, 0.4f, 0.6f, 1);
  const double cell = 1.0 / 24;
  const physSample corner = e->sample(0, 0);
  EXPECT_NEAR(corner.c.r, 1, 1e-6);
  EXPECT_NEAR(corner.c.g, 0.5, 1e-6);
  EXPECT_NEAR(corner.a, 0.2, 1e-6);  // a quarter of the cell's coverage

  const double rowCentre = 5.5 * cell;
  EXPECT_EQ(e->sample(-0.6 * cell, rowCentre).a, 0);
  const physSample near = e->sample(-0.4 * cell, rowCentre);
  EXPECT_NEAR(near.a, 0.1, 1e-6);
  EXPECT_NEAR(near.c.b, 0.6, 1e-5);
  EXPECT_EQ(e->sample(std::nan(""), 0.5).a, 0);
  EXPECT_EQ(e->sample(0.5, 2).a, 0);

  const double cases[][2] = {{0.002, 1}, {0.0019, 0}};
  for (const auto& c : cases) {
    const physSample s = physSampleOut(0.001, 0.0005, 0.004, c[0]);
    EXPECT_EQ(s.a > 0, c[1] > 0) << c[0];
    if (c[1] > 0) {
      EXPECT_FLOAT_EQ(s.c.r, 0.5f);
      EXPECT_FLOAT_EQ(s.c.b, 1);  // 2.0 clamped
    } else {
      EXPECT_EQ(s.c, rgb{});
    }
  }
  const physSample bright = physSampleOut(3, 3, 3, 1.5);  // coverage capped after the division
  EXPECT_EQ(bright.a, 1);
  EXPECT_EQ(bright.c, (rgb{1, 1, 1}));
}

const float* cellOf(const physEngine& e, int x, int y) { return &e.back[(static_cast<std::size_t>(y) * e.fw + x) * 4]; }

TEST(PhysEngine, DrawingKit) {
  auto e = newPhysEngine(countingKind(), emptyGrid(60), physCfg{});  // 60 x 34 grid, 120 x 68 field
  const std::vector<float> clean = e->back;

  e->over(3, 3, 0.2f, 0.4f, 0.6f, 2);
  EXPECT_EQ(cellOf(*e, 3, 3)[3], 1);
  EXPECT_FLOAT_EQ(cellOf(*e, 3, 3)[1], 0.4f);
  std::vector<float> before = e->back;
  e->over(4, 4, 1, 1, 1, 0);
  e->over(e->fw, 0, 1, 1, 1, 1);
  e->add(-1, 0, 1, 1, 1, 1);
  e->add(0, e->fh, 1, 1, 1, 1);
  e->add(5, 5, 1, 1, 1, std::nanf(""));
  EXPECT_EQ(e->back, before);

  e->add(7, 7, 1, 1, 1, 0.8f);
  e->add(7, 7, 1, 1, 1, 0.8f);
  EXPECT_FLOAT_EQ(cellOf(*e, 7, 7)[0], 1.6f);
  EXPECT_EQ(cellOf(*e, 7, 7)[3], 1);

  e->back = clean;
  e->disc(10.25, 10.25, 0, 1, 1, 1, 0.5f, true);  // centre on the centre of field cell (20, 20)
  EXPECT_FLOAT_EQ(cellOf(*e, 20, 20)[3], 0.5f);
  EXPECT_NEAR(cellOf(*e, 21, 20)[3], 0.05, 1e-6);  // the one-cell ramp around radius 0.6
  EXPECT_EQ(cellOf(*e, 22, 20)[3], 0);

  e->back = clean;
  e->glow(10.25, 10.25, 0, 1, 1, 1, 1);
  EXPECT_NEAR(cellOf(*e, 22, 20)[0], std::exp(-4 / 0.98), 1e-6);  // 2 cells out, still above 0.01
  EXPECT_EQ(cellOf(*e, 23, 20)[0], 0);
  EXPECT_EQ(cellOf(*e, 22, 22)[0], 0);  // 2.83 cells out

  e->back = clean;
  e->streak(0, 0, 0, 0, 1, 1, 1, 0.5f);
  EXPECT_FLOAT_EQ(cellOf(*e, 0, 0)[0], 0.5f * 0.35f + 0.5f);
  e->back = clean;
  e->streak(0, 1, 50, 1, 1, 1, 1, 0.001f);  // 100 field cells long: 65 dots
  int dots = 0;
  for (int x = 0; x < e->fw; ++x) dots += cellOf(*e, x, 2)[3] > 0;
  EXPECT_EQ(dots, 65);

  e->back = clean;
  e->disc(std::nan(""), 3, 1, 1, 1, 1, 1, true);
  e->glow(3, 3, std::numeric_limits<double>::infinity(), 1, 1, 1, 1);
  e->disc(1e12, 1e12, 1e9, 1, 1, 1, 1, false);
  EXPECT_EQ(e->back, clean);
  EXPECT_EQ(physC(-1), 0);
  EXPECT_EQ(physC(2), 1);
  EXPECT_EQ(physC(std::nanf("")), 0);
}

TEST(PhysEngine, BandPlans) {
  struct Case {
    int n, processors;
    std::vector<physBand> bands;
  } cases[] = {
      {33, 8, {{0, 5}, {5, 10}, {10, 15}, {15, 20}, {20, 25}, {25, 30}, {30, 33}}},
      {64, 16, {{0, 8}, {8, 16}, {16, 24}, {24, 32}, {32, 40}, {40, 48}, {48, 56}, {56, 64}}},
      {15, 4, {{0, 15}}},
      {16, 4, {{0, 4}, {4, 8}, {8, 12}, {12, 16}}},
      {100, 1, {{0, 100}}},
      {0, 8, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(physBandPlan(c.n, c.processors), c.bands) << c.n << " on " << c.processors;
}

TEST(PhysEngineConcurrency, RowBandsGiveTheSamePictureForOneAndEightWorkers) {
  RowDispatcher one(1), eight(8);
  auto paint = [](RowDispatcher& pool, int gridRows, int* calls) {
    auto grid = std::make_shared<const physGrid>(
        physBuildGrid({}, 48, false, {}, 48.0 / gridRows, 0, 0, 1, 1, "", {}));
    auto e = newPhysEngine(countingKind(), grid, physCfg{});
    e->pool = &pool;
    std::atomic<int> n{0};
    e->rowsParallel([&](int first, int end) {
      ++n;
      for (int y = first; y < end; ++y) {
        for (int x = 0; x < e->fw; ++x) e->add(x, y, static_cast<float>(x * y % 7) / 7, 0.5f, 0.25f, 0.3f);
      }
    });
    *calls = n;
    return e->back;
  };
  int c1 = 0, c8 = 0;
  EXPECT_EQ(paint(one, 32, &c1), paint(eight, 32, &c8));  // 64 field rows
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(c8, 8);
  paint(eight, 31, &c8);  // 62 field rows (below 64): inline
  EXPECT_EQ(c8, 1);
}

TEST(PhysEngine, PourBodies) {
  physFluidLevels f{100, 20, 0, 2, 1.5};
  physFluidPour(f, 0.45, 1000);
  EXPECT_EQ(f.target, 325);
  EXPECT_EQ(f.phase, 0);
  EXPECT_EQ(f.phaseT, 0);
  physFluidLevels full{980, 30, 950, 1, 3};  // 95 % of 1000 already in
  physFluidPour(full, 0.45, 1000);
  EXPECT_EQ(full.target, 980);
  EXPECT_EQ(full.phase, 0);

  struct Case {
    std::int64_t target, count;
    int open;
    std::int64_t want;
  } cases[] = {{7, 100, 1000, 103}, {7, 100, 100, 95}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    physSandLevels s{c.count, c.target, 3, 2};
    physSandPour(s, c.open);
    EXPECT_EQ(s.target, c.want);
    EXPECT_EQ(s.phase, 0);
  }
}

struct Pouring : Counting, physPourer {
  int pours = 0;
  void pour(physEngine&) override { ++pours; }
};

TEST(PhysEngine, PourRestartAndRemoval) {
  int stops = 0;
  auto plain = newPhysEngine(particlesKind(&stops), emptyGrid(), physCfg{});
  {
    physLock lk = plain->lock();
    plain->stepN(lk, 5);
    plain->render(lk);
  }
  plain->pourMore();  // cannot pour: restarts, stopping the old simulation first
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(plain->steps, 0);
  EXPECT_TRUE(plain->dirty);

  auto pourer = newPhysEngine({"phys:pour", "P", "", 0, false, [] { return std::make_unique<Pouring>(); }},
                              emptyGrid(), physCfg{});
  pourer->pourMore();
  EXPECT_EQ(static_cast<Pouring*>(pourer->sim.get())->pours, 1);

  std::vector<std::shared_ptr<physEngine>> engines = {plain, pourer, nullptr};
  EXPECT_EQ(physRestartEngines(engines, "phys:test-particles", false), 1);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(physRestartEngines(engines, "phys:pour", true), 1);
  EXPECT_EQ(static_cast<Pouring*>(pourer->sim.get())->pours, 2);
  EXPECT_EQ(physRestartEngines(engines, "phys:none", true), 0);

  // A kind whose family is absent runs an empty engine that shows nothing.
  auto absent = newPhysEngine({"phys:absent", "A", "", 0, false, {}}, emptyGrid(), physCfg{});
  physLock lk = absent->lock();
  absent->advance(lk, 0, 1);
  absent->advance(lk, 0.1, 1);
  absent->render(lk);
  EXPECT_EQ(absent->sample(0.5, 0.5).a, 0);

  Project p;
  p.scenes.emplace();
  Scene s1, s2;
  s1.assign.emplace();
  (*s1.assign)["a"].id = "phys:water";
  (*s1.assign)["b"].id = "m-fire";
  (*s1.assign)["c"] = Assign{};
  (*s1.assign)["c"].type = "media";
  (*s1.assign)["c"].id = "phys:lava";
  s2.assign.emplace();
  (*s2.assign)["a"].id = "physics";
  (*s2.assign)["b"].id = "PHYS:water";
  p.scenes->push_back(s1);
  p.scenes->push_back(s2);
  p.scenes->push_back(Scene{});
  EXPECT_EQ(removePhysicsAssignments(p), 2);
  EXPECT_EQ((*p.scenes)[0].assign->size(), 1u);
  EXPECT_EQ((*p.scenes)[1].assign->size(), 2u);
}

TEST(PhysEngineConcurrency, PourAndRestartNeverDropASimulationBeingStepped) {
  auto e = newPhysEngine(particlesKind(), emptyGrid(), physCfg{});
  std::atomic<bool> done{false};
  std::thread frames([&] {
    double now = 0;
    for (int i = 0; i < 300; ++i) {
      physLock lk = e->lock();
      e->advance(lk, now, 2);
      e->render(lk);
      now += 0.02;
    }
    done = true;
  });
  int actions = 0;
  while (!done) {
    if (actions % 2 == 0) {
      e->pourMore();
    } else {
      physLock lk = e->lock();
      e->restart(lk);
    }
    ++actions;
    std::this_thread::yield();
  }
  frames.join();
  EXPECT_GT(actions, 0);
}

}  // namespace
}  // namespace lw
