#include "render/player.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

std::shared_ptr<Project> withScenes(int n) {
  auto p = std::make_shared<Project>();
  p->scenes = std::vector<Scene>(static_cast<std::size_t>(n));
  return p;
}

TEST(Player, SelectWrapsAtEitherEnd) {
  auto pl = newPlayer(withScenes(3), "/content");
  struct Case {
    std::int64_t select;
    std::size_t want;
  } cases[] = {{0, 0}, {2, 2}, {3, 0}, {4, 1}, {-1, 2}, {-4, 2}};
  for (const Case& c : cases) {
    pl->Select(c.select);
    EXPECT_EQ(pl->State().index, c.want) << c.select;
  }
  auto empty = newPlayer(withScenes(0), "");
  empty->Select(5);
  EXPECT_EQ(empty->State().index, 0u);
}

TEST(Player, NewPlayerIsPausedWhileACalibrationRuns) {
  setCalibrationRunningProbe([] { return true; });
  auto during = newPlayer(withScenes(1), "");
  setCalibrationRunningProbe(nullptr);
  auto after = newPlayer(withScenes(1), "");
  EXPECT_TRUE(during->State().paused);
  EXPECT_TRUE(during->calibrationPaused);
  EXPECT_FALSE(after->State().paused);
}

TEST(Player, SetProjectStartsAtTheFirstSceneWithANewRenderer) {
  auto pl = newPlayer(withScenes(3), "/a");
  pl->Select(2);
  const auto gen = pl->playGen;
  pl->SetProject(withScenes(2), "/b");
  EXPECT_EQ(pl->State().index, 0u);
  EXPECT_EQ(pl->R->ContentDir(), "/b");
  EXPECT_GT(pl->playGen, gen);
}

TEST(Player, DeactivationSwitchesTheLiveMapAndInvalidatesPlans) {
  auto p = withScenes(1);
  p->map.mode = "camera";
  p->map.pairs = std::vector<Pair>(4);
  p->map.local = true;
  auto pl = newPlayer(p, "");
  const auto before = pl->R->planGeneration();
  {
    std::lock_guard lk(pl->mu);
    deactivateMappingInMemory(*pl);
  }
  EXPECT_EQ(p->map.mode, "identity");
  EXPECT_FALSE(p->map.pairs.has_value());
  EXPECT_FALSE(p->map.local);
  EXPECT_GT(pl->R->planGeneration(), before);
}

}  // namespace
}  // namespace lw
