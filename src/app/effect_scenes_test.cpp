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
