#include "project/scene_edits.h"

#include <gtest/gtest.h>

#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

Project withScenes(std::vector<std::pair<std::string, double>> scenes) {
  Project p;
  p.scenes.emplace();
  for (auto& [id, dur] : scenes) {
    Scene s;
    s.id = id;
    s.name = "Scene " + id;
    s.duration = dur;
    p.scenes->push_back(std::move(s));
  }
  return p;
}

TEST(SceneEdits, ScenesPathUsesTheProjectBaseName) {
  EXPECT_EQ(scenesPath("/data", "/p/projects/Living Room.json"), fs::path("/data/native-maps/Living Room.scenes.json"));
  EXPECT_EQ(scenesPath("/data", "/p/a.b.json"), fs::path("/data/native-maps/a.b.scenes.json"));
  EXPECT_EQ(scenesPath("/data", "/p/plain"), fs::path("/data/native-maps/plain.scenes.json"));
}

TEST(SceneEdits, DurationHasAFloorOfFiveSeconds) {
  struct Case {
    double start, delta, want;
  } cases[] = {{7, -5, 5}, {4, -5, 5}, {20, 5, 25}, {20, -5, 15}, {5, 0, 5}};
  for (const Case& c : cases) {
    Project p = withScenes({{"a", c.start}});
    EXPECT_EQ(adjustSceneDuration(p, 0, c.delta), c.want) << c.start << " " << c.delta;
  }
  Project p = withScenes({{"a", 10}});
  EXPECT_FALSE(adjustSceneDuration(p, 1, 5));
  Project none;
  EXPECT_FALSE(adjustSceneDuration(none, 0, 5));
}

TEST(SceneEdits, CopyTakesTheFirstUnusedEdId) {
  Project p = withScenes({{"a", 10}, {"b", 20}, {"ed6", 30}, {"ed7", 40}, {"e", 50}});
  Assign a;
  a.type = "fx";
  a.id = "fire";
  (*p.scenes)[2].assign = std::map<std::string, Assign>{{"s1", a}};
  (*p.scenes)[2].fade_in = 2;
  (*p.scenes)[2].skip = true;
  (*p.scenes)[2].door_preparation.emplace();
  auto idx = copySceneAsNew(p, 2);
  ASSERT_TRUE(idx);
  ASSERT_EQ(*idx, 5u);
  const Scene& s = (*p.scenes)[5];
  EXPECT_EQ(s.id, "ed8");
  EXPECT_EQ(s.name, "Scene ed6 copy");
  EXPECT_EQ(s.duration, 30);
  ASSERT_TRUE(s.assign);
  EXPECT_EQ(s.assign->at("s1").id, "fire");
  EXPECT_EQ(s.fade_in, 0);
  EXPECT_FALSE(s.skip);
  EXPECT_FALSE(s.door_preparation);

  Project q = withScenes({{"a", 10}});
  ASSERT_TRUE(copySceneAsNew(q, 0));
  EXPECT_EQ((*q.scenes)[1].id, "ed2");
  ASSERT_TRUE((*q.scenes)[1].assign);  // a new, empty map
  EXPECT_TRUE((*q.scenes)[1].assign->empty());
  EXPECT_FALSE(copySceneAsNew(q, 7));
}

TEST(SceneEdits, DeleteKeepsTheOnlyScene) {
  Project one = withScenes({{"a", 10}});
  EXPECT_FALSE(deleteScene(one, 0));
  EXPECT_EQ(one.sceneCount(), 1u);
  Project three = withScenes({{"a", 10}, {"b", 10}, {"c", 10}});
  EXPECT_FALSE(deleteScene(three, 3));
  EXPECT_EQ(deleteScene(three, 1), "Scene b");
  ASSERT_EQ(three.sceneCount(), 2u);
  EXPECT_EQ((*three.scenes)[1].id, "c");
}

TEST(SceneEdits, SideFileNewerOnlyWhenStrictlyLater) {
  TempDir t;
  const fs::path proj = t / "p.json", side = t / "p.scenes.json";
  writeFile(proj, "{}");
  writeFile(side, "[]");
  const auto now = fs::last_write_time(proj);
  fs::last_write_time(side, now);
  EXPECT_FALSE(sidecarNewer321(proj, side));  // equal times
  fs::last_write_time(side, now + std::chrono::seconds(1));
  EXPECT_TRUE(sidecarNewer321(proj, side));
  fs::last_write_time(side, now - std::chrono::seconds(1));
  EXPECT_FALSE(sidecarNewer321(proj, side));
  EXPECT_FALSE(sidecarNewer321(proj, t / "missing.scenes.json"));
  EXPECT_TRUE(sidecarNewer321(t / "missing.json", side));
  EXPECT_TRUE(sidecarNewer321(t / "missing.json", t / "missing.scenes.json"));
}

TEST(SceneEdits, UnreadableSideFileIsLoggedOnceAndKeptAside) {
  TempDir t;
  const fs::path proj = t / "p.json", side = t / "p.scenes.json";
  writeFile(proj, "{}");
  const std::string bad = "[{\"id\": \"s1\", \"name\": ";  // an edit cut short
  writeFile(side, bad);
  fs::last_write_time(side, fs::last_write_time(proj) + std::chrono::seconds(1));
  Project p = withScenes({{"a", 10}});
  testing::takeLogLines();
  EXPECT_EQ(loadSavedScenesFile(p, proj, side), 0u);
  EXPECT_EQ(testing::takeLogLines(),
            std::vector<std::string>{"ERROR the saved scenes file p.scenes.json could not be read (json: unexpected end "
                                     "of JSON input) - the project's own scenes are used; the bad copy is kept as "
                                     "p.scenes.json.corrupt."});
  EXPECT_EQ(p.scenes->at(0).id, "a");
  EXPECT_EQ(testing::readFile(t / "p.scenes.json.corrupt"), bad);

  // The next start is quiet, and the next edit leaves the bad copy alone.
  EXPECT_EQ(loadSavedScenesFile(p, proj, side), 0u);
  EXPECT_TRUE(testing::takeLogLines().empty());
  ASSERT_TRUE(writeScenesFile(side, encodeScenesForSave(*p.scenes).value()));
  EXPECT_EQ(testing::readFile(t / "p.scenes.json.corrupt"), bad);
}

TEST(SceneEdits, RestyleNamesFollowTheCurrentLabel) {
  setRestyleNames({[] { return 5; }, [](int i) { return "Old " + std::to_string(i); },
                   [](int i) { return i == 3 ? std::string("Ink wash") : std::string("Legacy procedural pattern"); }});
  auto scene = [](std::string name, std::string id, std::optional<std::vector<double>> vx) {
    Scene s;
    s.name = std::move(name);
    Assign a;
    a.id = std::move(id);
    if (vx) {
      a.phys.emplace();
      a.phys->vx = std::move(*vx);
    }
    s.assign = std::map<std::string, Assign>{{"s", a}};
    return s;
  };
  List<Scene> scenes = std::vector<Scene>{
      scene("Restyle: Old 3", "phys:restyle", std::vector<double>{3.7}),   // truncated to 3
      scene("Restyle: Old 1", "phys:restyle", std::vector<double>{1}),     // label for an index without one
      scene("Restyle: Old 9", "phys:restyle", std::vector<double>{9}),     // outside the table
      scene("Restyle: Old 3", "phys:other", std::vector<double>{3}),       // another effect
      scene("My name", "phys:restyle", std::vector<double>{3}),            // renamed by the user
      scene("Restyle: Old 3", "phys:restyle", std::vector<double>{}),      // no values
      scene("Restyle: Old 3", "phys:restyle", std::nullopt),               // no physics parameters
  };
  refreshRestyleSceneNames(scenes);
  std::vector<std::string> want = {"Restyle: Ink wash", "Restyle: Legacy procedural pattern", "Restyle: Old 9",
                                   "Restyle: Old 3",    "My name",         "Restyle: Old 3", "Restyle: Old 3"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ((*scenes)[i].name, want[i]) << i;
  setRestyleNames({});
}

}  // namespace
}  // namespace lw
