#include "app/fx_std_bar_command.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "effects/physics/phys_stopped.h"
#include "render/player.h"
#include "render/renderer.h"

namespace lw {
namespace {

Assign fx(const std::string& id) {
  Assign a;
  a.type = "fx";
  a.id = id;
  return a;
}

Scene sceneOf(const std::string& id, const std::string& name, const std::string& effect) {
  Scene sc;
  sc.id = id;
  sc.name = name;
  sc.assign = std::map<std::string, Assign>{{"s1", fx(effect)}};
  return sc;
}

// A page owning the "ag:" effects, currently on "ag:one"; a projector that can be opened or not.
class StdBar : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = std::make_shared<Project>();
    p->scenes = std::vector<Scene>{sceneOf("a", "Show A", "m-fire"), sceneOf("b", "Show B", "ag:two")};
    pl = newPlayer(p, "");
    hooks.currentAssign = [this] { return fx(current); };
    hooks.ownsID = [](std::string_view id) { return id.starts_with("ag:"); };
    hooks.currentName = [this] { return "Effect " + current; };
    hooks.stepCurrent = [this](int step) { current = step > 0 ? "ag:next" : "ag:prev"; };
    hooks.makeScene = [this] { return std::optional<Scene>(sceneOf("fx-" + current, "Scene " + current, current)); };
    hooks.status = [this](const std::string& s) { statuses.push_back(s); };
    out.pl = pl;
    out.projOpen = [this] { return projectorOpen; };
    out.openProjector = [this] {
      projectorOpen = canOpen;
      ++opens;
      return canOpen ? std::string() : std::string("no display is connected");
    };
    out.rebindProjectorIfSelectionChanged = [this] {
      ++rebinds;
      return std::string();
    };
    out.saveScenes = [this]() -> Status {
      ++saves;
      if (!saveError.empty()) return fail(saveError);
      return {};
    };
  }
  void TearDown() override {
    pl->R->waitRebuildsForTesting();
    physStopped.store(false);
  }
  Assign phys() {
    std::lock_guard lk(pl->R->spatialOutputMu);
    return pl->R->physPreview;
  }
  ScenePreview scenePreview() {
    std::lock_guard lk(pl->R->spatialOutputMu);
    return pl->R->scenePreview;
  }
  std::string last() const { return statuses.empty() ? std::string() : statuses.back(); }

  const fxStdBar bar{100, 101, 102, 103, 104, 105, true};
  std::shared_ptr<Player> pl;
  fxStdBarHooks hooks;
  fxStdBarOutput out;
  std::string current = "ag:one";
  std::vector<std::string> statuses;
  bool projectorOpen = false, canOpen = true;
  int opens = 0, rebinds = 0, saves = 0;
  std::string saveError;
};

TEST_F(StdBar, ForeignIdsAndMissingPlayer) {
  EXPECT_FALSE(fxStdBarCommand(bar, 0, hooks, out));
  EXPECT_FALSE(fxStdBarCommand(bar, 999, hooks, out));
  fxStdBarOutput none;
  EXPECT_TRUE(fxStdBarCommand(bar, 100, hooks, none));
  EXPECT_TRUE(statuses.empty());
}

TEST_F(StdBar, TestOpensOrRebindsTheProjector) {
  physStopped.store(true);
  ASSERT_TRUE(fxStdBarCommand(bar, 100, hooks, out));
  EXPECT_EQ(phys().id, "ag:one");
  EXPECT_FALSE(physStopped.load());
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(last(), "Testing Effect ag:one on the selected projector. Stop preview cancels; nothing saved.");
  // Open already: rebound, not reopened.
  ASSERT_TRUE(fxStdBarCommand(bar, 100, hooks, out));
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(rebinds, 1);

  // Another page's preview replaced, with the projector failing to open.
  projectorOpen = false;
  canOpen = false;
  pl->R->SetPhysPreview(fx("vx:other"));
  ASSERT_TRUE(fxStdBarCommand(bar, 100, hooks, out));
  EXPECT_EQ(phys().id, "ag:one");  // the preview still starts
  EXPECT_EQ(last(),
            "Preview of Effect ag:one started, but the projector did not open: no display is connected. This "
            "replaced another tab's temporary preview. Nothing saved.");
}

TEST_F(StdBar, NextStepsAndTestsOnlyWithATestButton) {
  ASSERT_TRUE(fxStdBarCommand(bar, 103, hooks, out));
  EXPECT_EQ(current, "ag:next");
  EXPECT_EQ(phys().id, "ag:next");
  EXPECT_EQ(statuses.size(), 1u);
  fxStdBar noTest{0, 0, 0, 203, 204, 205, false};
  statuses.clear();
  pl->R->SetPhysPreview(Assign{});
  current = "ag:one";
  ASSERT_TRUE(fxStdBarCommand(noTest, 203, hooks, out));
  EXPECT_EQ(current, "ag:next");
  EXPECT_TRUE(phys().id.empty());
  EXPECT_TRUE(statuses.empty());
}

TEST_F(StdBar, PreviewToggles) {
  ASSERT_TRUE(fxStdBarCommand(bar, 101, hooks, out));
  EXPECT_EQ(phys().id, "ag:one");
  EXPECT_EQ(last(),
            "Temporary preview of Effect ag:one started - nothing saved. It renders wherever the current output "
            "is shown, including an already-open projector.");
  ASSERT_TRUE(fxStdBarCommand(bar, 101, hooks, out));
  EXPECT_TRUE(phys().id.empty());
  EXPECT_EQ(last(), "Preview ended. Nothing saved.");
  // Another page's scene preview is replaced, and the status says so.
  pl->R->SetScenePreviewLeased("other", {{"s1", fx("vx:x")}});
  ASSERT_TRUE(fxStdBarCommand(bar, 101, hooks, out));
  EXPECT_EQ(last(),
            "Temporary preview of Effect ag:one started. This replaced another tab's temporary preview; nothing "
            "saved.");
  EXPECT_TRUE(scenePreview().assigns.empty());
}

TEST_F(StdBar, StopLeavesOtherPagesAndPausesOnlyOurScene) {
  // Another page's physics preview keeps running; the show is not paused (scene "a" is not ours).
  pl->R->SetPhysPreview(fx("vx:other"));
  ASSERT_TRUE(fxStdBarCommand(bar, 104, hooks, out));
  EXPECT_EQ(phys().id, "vx:other");
  EXPECT_EQ(last(), "Preview stopped.");
  EXPECT_FALSE(pl->State().paused);

  // A mixed scene preview loses only our assignments.
  pl->R->SetScenePreviewLeased("mixed", {{"s1", fx("ag:one")}, {"s2", fx("vx:keep")}});
  ASSERT_TRUE(fxStdBarCommand(bar, 104, hooks, out));
  ScenePreview sp = scenePreview();
  EXPECT_EQ(sp.owner, "mixed");
  ASSERT_EQ(sp.assigns.size(), 1u);
  EXPECT_EQ(sp.assigns.begin()->second.id, "vx:keep");

  // Our own scene selected: paused and blacked out.
  pl->Select(1);
  ASSERT_TRUE(fxStdBarCommand(bar, 104, hooks, out));
  EXPECT_TRUE(pl->State().paused);
  std::lock_guard lk(pl->mu);
  EXPECT_TRUE(pl->blackout);
}

TEST_F(StdBar, AddHandsThePreviewOverToTheScene) {
  pl->SetPaused(true);
  pl->SetBlackout(true);
  pl->R->SetPhysPreview(fx("ag:one"));
  ASSERT_TRUE(fxStdBarCommand(bar, 105, hooks, out));
  EXPECT_TRUE(phys().id.empty());
  EXPECT_EQ(last(), "Scene ag:one saved and selected. Matching preview handed off.");
  EXPECT_EQ(saves, 1);
  {
    std::lock_guard lk(pl->mu);
    ASSERT_EQ(pl->P->sceneCount(), 3u);
    EXPECT_EQ(pl->idx, 2u);
    EXPECT_EQ((*pl->P->scenes)[2].duration, 120);
    EXPECT_FALSE(pl->blackout);
    EXPECT_FALSE(pl->paused);
  }
  // Adding again replaces the scene; a scene preview of other effects keeps running; a failed save says so.
  pl->R->SetScenePreviewLeased("other", {{"s1", fx("vx:x")}});
  saveError = "disk full";
  ASSERT_TRUE(fxStdBarCommand(bar, 105, hooks, out));
  EXPECT_EQ(last(), "Scene ag:one added and selected, but NOT saved to disk: disk full");
  EXPECT_EQ(scenePreview().assigns.size(), 1u);
  EXPECT_EQ(scenePreview().owner, "other");
  // A scene preview holding the added effect hands that assignment off and keeps the rest.
  saveError.clear();
  pl->R->SetScenePreviewLeased("mixed", {{"s1", fx("ag:one")}, {"s2", fx("vx:y")}});
  ASSERT_TRUE(fxStdBarCommand(bar, 105, hooks, out));
  ASSERT_EQ(scenePreview().assigns.size(), 1u);
  EXPECT_EQ(scenePreview().assigns.begin()->second.id, "vx:y");
  std::lock_guard lk(pl->mu);
  EXPECT_EQ(pl->P->sceneCount(), 3u);
}

TEST_F(StdBar, OverridesReplaceTheStandardCommands) {
  int tests = 0, stops = 0;
  hooks.testOverride = [&] { ++tests; };
  hooks.stopOverride = [&] { ++stops; };
  hooks.makeScene = [] { return std::optional<Scene>(); };
  ASSERT_TRUE(fxStdBarCommand(bar, 100, hooks, out));
  ASSERT_TRUE(fxStdBarCommand(bar, 102, hooks, out));  // previous: steps, then the (overridden) test
  ASSERT_TRUE(fxStdBarCommand(bar, 104, hooks, out));
  ASSERT_TRUE(fxStdBarCommand(bar, 105, hooks, out));
  EXPECT_EQ(tests, 2);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(current, "ag:prev");
  EXPECT_TRUE(phys().id.empty());
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(statuses.empty());
}

}  // namespace
}  // namespace lw
