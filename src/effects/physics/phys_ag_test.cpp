// The Antigravity adapter: the flat default depth until the room's depth appears, the connection line,
// knob values, coverage of the copied picture and when the room field is rebuilt.
#include "effects/physics/phys_ag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/physics/phys_engine.h"
#include "effects/physics/phys_grid.h"
#include "testing/log_lines.h"

namespace lw {
namespace {

// What the effect saw at its last render.
struct Seen {
  float depth0 = 0;
  int depthW = 0;
  bool fromScan = false;
  std::size_t valid = 0;
  std::vector<double> knobs;
  const agRoomField* room = nullptr;
  int renders = 0;
};

AgEffectDef testEffect(Seen* seen, std::function<void(AgRenderContext&)> paint = {}) {
  AgEffectDef d;
  d.ID = "ag-test";
  d.Name = "Test Glow";
  d.Category = "Light";
  d.Knobs = {{"Speed", 0, 2, 1, 0.1, false}, {"Size", 1, 5, 3, 1, false}, {"Mirror", 0, 1, 0, 1, true}};
  d.Render = [seen, paint](AgRenderContext& c) {
    seen->depth0 = c.Depth && !c.Depth->V.empty() ? c.Depth->V[0] : -1;
    seen->depthW = c.Depth ? c.Depth->W : 0;
    seen->valid = c.Depth ? static_cast<std::size_t>(std::count(c.Depth->Valid.begin(), c.Depth->Valid.end(), 1)) : 0;
    seen->fromScan = c.DepthFromScan;
    seen->knobs.assign(c.KnobValues.begin(), c.KnobValues.end());
    seen->room = c.Room;
    ++seen->renders;
    if (paint) paint(c);
  };
  return d;
}

std::shared_ptr<physEngine> engineFor(const AgEffectDef& d, physCfg cfg = {}) {
  auto grid = std::make_shared<const physGrid>(physBuildGrid({}, 48, false, {}, 16.0 / 9.0, 0, 0, 1, 1, "", {}));
  return newPhysEngine(physAgKind(d), grid, cfg);
}

void frame(physEngine& e) {
  physLock lk = e.lock();
  e.stepN(lk, 1);
  e.render(lk);
}

TEST(PhysAg, RowOfTheRegistry) {
  Seen seen;
  const physKind k = physAgKind(testEffect(&seen));
  EXPECT_EQ(k.id, "ag-test");
  EXPECT_EQ(k.name, "Test Glow (Antigravity)");
  EXPECT_EQ(k.tags, "physics antigravity razido ag light test glow");
  EXPECT_EQ(k.fill, 0.5);
  EXPECT_FALSE(k.boxes);

  // Start-up gives every registered effect a row, in registry order.
  AgEffectDef other = testEffect(&seen);
  other.ID = "ag-other";
  RegisterAgEffect(other);
  RegisterAgEffect(testEffect(&seen));
  physRegistry reg;
  physRegisterAgKinds(reg);
  ASSERT_EQ(reg.kinds.size(), 2u);
  EXPECT_EQ(reg.kinds[0].id, "ag-other");
  EXPECT_EQ(reg.kinds[1].id, "ag-test");
  ClearAgEffectsForTesting();
}

TEST(PhysAg, FlatDepthUntilRoomDepthAppearsThenConnectsOnce) {
  Seen seen;
  auto e = engineFor(testEffect(&seen));
  testing::takeLogLines();
  frame(*e);
  EXPECT_EQ(seen.depth0, 1.5f);
  EXPECT_EQ(seen.depthW, 8);
  EXPECT_FALSE(seen.fromScan);
  auto room = std::make_shared<depthMap>();
  room->W = 3, room->H = 1;
  room->V = {0.5f, NAN, 0.25f};
  room->Valid = {1, 1, 1};
  e->depth = room;
  for (int i = 0; i < 5; ++i) frame(*e);
  EXPECT_EQ(seen.depth0, 0.5f * 2.8f + 0.2f);
  EXPECT_EQ(seen.valid, 2u);
  EXPECT_TRUE(seen.fromScan);
  const std::vector<std::string> lines = testing::takeLogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "Antigravity Razido: live room depth connected for ag-test (3x1, normalized range 0.25..0.50 "
                       "mapped to 0.2..3.0m; relative structure measured, absolute scale assumed)."),
            1);

  // Without a validity list the depth connects but holds nothing valid.
  Seen bare;
  auto f = engineFor(testEffect(&bare));
  auto noValid = std::make_shared<depthMap>(*room);
  noValid->Valid.clear();
  f->depth = noValid;
  frame(*f);
  EXPECT_TRUE(bare.fromScan);
  EXPECT_EQ(bare.valid, 0u);
  EXPECT_EQ(bare.depth0, 0.0f);
}

TEST(PhysAg, KnobsAreClampedAndFallBackToDefaults) {
  struct Case {
    const char* name;
    std::vector<double> vx;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"in range", {0.5, 2, 1}, {0.5, 2, 1}},
      {"clamped", {-3, 9, 0.5}, {0, 5, 0.5}},
      {"NaN and infinity use the default", {NAN, INFINITY, 1}, {1, 3, 1}},
      {"missing knobs use their default", {2}, {2, 3, 0}},
  };
  for (const Case& c : cases) {
    Seen seen;
    physCfg cfg;
    cfg.vx = c.vx;
    auto e = engineFor(testEffect(&seen), cfg);
    frame(*e);
    EXPECT_EQ(seen.knobs, c.want) << c.name;
  }
  Seen seen;
  SetAgKnobValues("ag-test", {0.25, 4});
  auto e = engineFor(testEffect(&seen));
  frame(*e);
  EXPECT_EQ(seen.knobs, (std::vector<double>{0.25, 4}));  // the page's global values
  ClearAgEffectsForTesting();
}

TEST(PhysAg, CoverageFollowsThePictureAndTheRoomFieldFollowsTheOutlines) {
  Seen seen;
  auto e = engineFor(testEffect(&seen, [](AgRenderContext& c) {
    (*c.OutputRGB)[0] = {0.5f, 0, 0};
    (*c.OutputRGB)[1] = {NAN, 0, 0};
  }));
  frame(*e);
  EXPECT_EQ(e->field[3], 1.0f);
  EXPECT_EQ(e->field[0], 0.5f);
  EXPECT_EQ(e->field[7], 1.0f);  // NaN counts as painted
  float covered = 0;
  for (std::size_t i = 3; i < e->field.size(); i += 4) covered += e->field[i];
  EXPECT_EQ(covered, 2.0f);  // a black pixel stays transparent

  const agRoomField* room = seen.room;
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->W, e->fw);
  e->cfg.vx = {1.5};  // knobs alone keep the room field
  frame(*e);
  EXPECT_EQ(seen.room, room);
  e->layout.push_back({{{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.4}}, "door", 0.1, 0.1, 0.3, 0.4});
  frame(*e);
  EXPECT_NE(seen.room, room);
}

}  // namespace
}  // namespace lw
