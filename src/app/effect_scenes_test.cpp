#include "app/effect_scenes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "render/player.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Fixture {
  TempDir dir;
  fs::path path = dir / "room.json";
  std::shared_ptr<Player> pl;

  // Surfaces: "a" shown, "b" hidden, "c" an occluder, "d" shown.
  Fixture() {
    auto p = std::make_shared<Project>();
    p->surfaces.emplace();
    for (const char* id : {"a", "b", "c", "d"}) {
      Surface s;
      s.id = id;
      if (s.id == "b") s.visible_ = false;
      if (s.id == "c") s.occluder = true;
      p->surfaces->push_back(s);
    }
    pl = newPlayer(p, dir / "content");
  }
  Project& project() { return *pl->P; }
  void addScene(const char* id, const char* name) {
    if (!project().scenes) project().scenes.emplace();
    Scene s;
    s.id = id;
    s.name = name;
    project().scenes->push_back(s);
  }
};

Assign fireAssign() {
  Assign a;
  a.id = "rodurev-fire";
  a.c1 = "#ff8000";
  a.inten = 0.8;
  return a;
}

TEST(EffectScenes, AddsOneAssignPerShownSurfaceAndSaves) {
  Fixture f;
  auto scene = appendUniqueEffectScene(f.pl.get(), f.path, "rodurev", "fire", "Fire", fireAssign());
  ASSERT_TRUE(scene) << scene.error().message();
  EXPECT_EQ(scene->id, "rodurev-fire");
  EXPECT_EQ(scene->name, "Fire");
  ASSERT_TRUE(scene->assign);
  ASSERT_EQ(scene->assign->size(), 2u);
  EXPECT_EQ(scene->assign->at("a").id, "rodurev-fire");
  EXPECT_EQ(scene->assign->count("d"), 1u);
  ASSERT_EQ(f.project().sceneCount(), 1u);
  EXPECT_TRUE(fs::exists(f.path));
}

TEST(EffectScenes, CountsFromTheBaseWhileTheIdIsTaken) {
  Fixture f;
  f.addScene("xmas-star", "Star");
  f.addScene("xmas-star-2", "Star #2");
  f.addScene("other", "Star #3");  // a taken name alone does not push the counter
  auto scene = appendUniqueEffectScene(f.pl.get(), f.path, "xmas", "star", "Star", fireAssign());
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->id, "xmas-star-3");
  EXPECT_EQ(scene->name, "Star #3");
  EXPECT_EQ(f.project().sceneCount(), 4u);
}

TEST(EffectScenes, Refusals) {
  Fixture f;
  EXPECT_EQ(appendUniqueEffectScene(nullptr, f.path, "x", "y", "Y", fireAssign()).error().message(), "no active player");
  EXPECT_EQ(appendUniqueEffectScene(f.pl.get(), "", "x", "y", "Y", fireAssign()).error().message(),
            "project has no save path");
  for (Surface& s : *f.project().surfaces) s.occluder = true;
  EXPECT_EQ(appendUniqueEffectScene(f.pl.get(), f.path, "x", "y", "Y", fireAssign()).error().message(),
            "no visible non-occluding surfaces");
  f.pl->P.reset();
  EXPECT_EQ(appendUniqueEffectScene(f.pl.get(), f.path, "x", "y", "Y", fireAssign()).error().message(), "no open project");
}

TEST(EffectScenes, FailedSaveLeavesTheSceneListAsItWas) {
  Fixture f;
  testing::TempDir other;
  const fs::path blocker = other / "file";
  { std::ofstream(blocker) << "x"; }
  auto scene = appendUniqueEffectScene(f.pl.get(), blocker / "room.json", "zever", "echo", "Echo", fireAssign());
  EXPECT_FALSE(scene);
  EXPECT_FALSE(f.project().scenes.has_value());

  f.addScene("kept", "Kept");
  scene = appendUniqueEffectScene(f.pl.get(), blocker / "room.json", "zever", "echo", "Echo", fireAssign());
  EXPECT_FALSE(scene);
  EXPECT_EQ(f.project().sceneCount(), 1u);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(EffectPreview, StartsOnTheShownSurfacesAndEndsOnlyItsOwn) {
  Fixture f;
  auto first = startAppEffectPreview(f.pl, "rodurev", fireAssign());
  ASSERT_EQ(first.reason, "");
  EXPECT_TRUE(first.preview.Active(f.pl));
  {
    std::lock_guard lk(f.pl->R->spatialOutputMu);
    EXPECT_EQ(f.pl->R->scenePreview.owner, "rodurev");
    EXPECT_EQ(f.pl->R->scenePreview.assigns.size(), 2u);
  }
  // Another page's preview replaces it: the first can no longer end anything.
  auto second = startAppEffectPreview(f.pl, "zever", fireAssign());
  ASSERT_EQ(second.reason, "");
  EXPECT_FALSE(first.preview.Active(f.pl));
  EXPECT_FALSE(first.preview.Release());
  EXPECT_TRUE(second.preview.Active(f.pl));
  EXPECT_TRUE(second.preview.Release());
  EXPECT_FALSE(second.preview.Active(f.pl));
  EXPECT_FALSE(second.preview.Release());
  EXPECT_TRUE(f.pl->R->scenePreview.assigns.empty());
  // A default value holds nothing.
  EXPECT_FALSE(appEffectPreview{}.Active(f.pl));
  EXPECT_FALSE(appEffectPreview{}.Release());
}

TEST(EffectPreview, PhysicsPreviewNamingAnEffectEndsIt) {
  Fixture f;
  auto p = startAppEffectPreview(f.pl, "xmas", fireAssign());
  f.pl->R->SetPhysPreview(Assign{});  // clearing the physics preview leaves it
  EXPECT_TRUE(p.preview.Active(f.pl));
  Assign phys;
  phys.id = "phys:sand";
  f.pl->R->SetPhysPreview(phys);
  EXPECT_FALSE(p.preview.Active(f.pl));
}

TEST(EffectPreview, ProjectSwitchEndsItEvenWhenTheGenerationMatches) {
  Fixture f;
  auto p = startAppEffectPreview(f.pl, "carbon", fireAssign());
  auto other = std::make_shared<Project>(f.project());
  f.pl->SetProject(other, f.dir / "content");
  // The new renderer shows the same owner at the same generation number.
  f.pl->R->scenePreviewGen = p.preview.scene.generation - 1;
  f.pl->R->SetScenePreviewLeased("carbon", effectTargetAssigns(*other, fireAssign()));
  ASSERT_EQ(f.pl->R->scenePreviewGen.load(), p.preview.scene.generation);
  EXPECT_FALSE(p.preview.Active(f.pl));
  EXPECT_FALSE(p.preview.Release());
  EXPECT_FALSE(f.pl->R->scenePreview.assigns.empty());
  // Another player is not the preview's player.
  Fixture g;
  EXPECT_FALSE(p.preview.Active(g.pl));
}

TEST(EffectPreview, Refusals) {
  Fixture f;
  EXPECT_EQ(startAppEffectPreview(nullptr, "x", fireAssign()).reason, "no project or owner");
  EXPECT_EQ(startAppEffectPreview(f.pl, "", fireAssign()).reason, "no project or owner");
  for (Surface& s : *f.project().surfaces) s.visible_ = false;
  const std::uint64_t gen = f.pl->R->scenePreviewGen.load();
  EXPECT_EQ(startAppEffectPreview(f.pl, "x", fireAssign()).reason, "no visible non-occluding surfaces");
  EXPECT_EQ(f.pl->R->scenePreviewGen.load(), gen);  // nothing changed on screen
  f.pl->R.reset();
  EXPECT_EQ(startAppEffectPreview(f.pl, "x", fireAssign()).reason, "no open project");
}

}  // namespace
}  // namespace lw
