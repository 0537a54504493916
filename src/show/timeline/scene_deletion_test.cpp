#include "show/timeline/scene_deletion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "project/project_json.h"
#include "render/player.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Room {
  testing::TempDir dir;
  FakeClock clock;
  ScenesDelArm arm{clock};
  fs::path projectPath = dir / "porch.json";
  std::shared_ptr<Player> pl;
  const LocalTime now{2026, 10, 31, 21, 5, 9};

  explicit Room(int scenes) {
    auto p = std::make_shared<Project>();
    p->scenes = std::vector<Scene>{};
    for (int i = 0; i < scenes; ++i) {
      Scene s;
      s.id = "s" + std::to_string(i);
      s.name = "Scene " + std::to_string(i);
      s.duration = 10 + i;
      s.trans = "iris";
      p->scenes->push_back(s);
    }
    pl = newPlayer(p, "", &clock);
    pl->Select(1);
    pl->pinned = true;
  }
  void tap(const std::string& job = "", const fs::path& data = {}) {
    deleteAllScenes(*pl, arm, job, projectPath, data.empty() ? dir.path() : data, now);
  }
  std::size_t scenes() {
    std::lock_guard lk(pl->mu);
    return pl->P->sceneCount();
  }
};

TEST(SceneDeletion, TwoTapsWithinAMinuteDeleteAfterTheCopy) {
  testing::LogCapture cap;
  Room r(3);
  const std::string before = *encodeScenes(r.pl->P->scenes, 1);
  r.tap();
  EXPECT_TRUE(r.arm.armed());
  r.clock.advance(61s);
  EXPECT_FALSE(r.arm.armed());
  r.tap();  // too late: arms again
  EXPECT_EQ(r.scenes(), 3u);
  r.clock.advance(59s);
  r.tap();
  EXPECT_EQ(r.scenes(), 0u);
  EXPECT_FALSE(r.arm.armed());
  EXPECT_EQ(r.pl->State().index, 0u);
  EXPECT_FALSE(r.pl->State().pinned);
  const fs::path copy = r.dir / "native-maps" / "porch.scenes-deleted-20261031-210509.json";
  const std::string copied = testing::readFile(copy);
  EXPECT_EQ(copied, before);
  auto back = decodeScenes(copied);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->value().size(), 3u);
  EXPECT_EQ(back->value()[2].id, "s2");
  auto saved = decodeProject(testing::readFile(r.projectPath));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->sceneCount(), 0u);
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Delete all scenes: 3 scenes. Tap the button again within a minute"), 2);
  EXPECT_EQ(testing::countOf(log, "Deleted all 3 scenes. A copy is kept at " + copy.string()), 1);
}

TEST(SceneDeletion, RefusalsLeaveTheScenes) {
  testing::LogCapture cap;
  Room busy(2);
  busy.tap("Guided Setup");
  EXPECT_FALSE(busy.arm.armed());
  Room blocked(2);
  testing::writeFile(blocked.dir / "file", "x");  // the copy's folder path is a regular file
  blocked.tap("", blocked.dir / "file");
  blocked.tap("", blocked.dir / "file");
  EXPECT_EQ(blocked.scenes(), 2u);
  EXPECT_FALSE(fs::exists(blocked.projectPath));
  blocked.tap("", blocked.dir / "file");
  EXPECT_TRUE(blocked.arm.armed());  // the next tap re-arms
  Room empty(0);
  empty.tap();
  EXPECT_FALSE(empty.arm.armed());
  const std::string log = cap.text();
  EXPECT_EQ(testing::countOf(log, "Delete all scenes: wait for the current job (Guided Setup) to finish first, then tap "
                                  "it again."),
            1);
  EXPECT_EQ(testing::countOf(log, "Delete all scenes refused: the dated safety copy would not write ("), 1);
  EXPECT_EQ(testing::countOf(log, "Your scenes are untouched - nothing was deleted."), 1);
  EXPECT_EQ(testing::countOf(log, "Delete all scenes: 0 scenes"), 0);
}

TEST(SceneDeletion, CoreReportsEachOutcome) {
  Project p;
  p.scenes = std::vector<Scene>(2);
  auto failing = [](const std::string&) -> Status { return fail("disk full"); };
  auto ok = [](const std::string&) -> Status { return {}; };
  SceneDeletion d = deleteScenesSafely(p, failing, [] { return Status{}; });
  EXPECT_FALSE(d.cleared);
  EXPECT_EQ(d.err.error().message(), "safety copy: disk full");
  EXPECT_EQ(p.sceneCount(), 2u);
  d = deleteScenesSafely(p, ok, []() -> Status { return fail("read-only"); });
  EXPECT_TRUE(d.cleared);
  EXPECT_EQ(d.count, 2u);
  EXPECT_EQ(d.err.error().message(), "project save: read-only");
  d = deleteScenesSafely(p, ok, [] { return Status{}; });
  EXPECT_FALSE(d.cleared);
  EXPECT_EQ(d.count, 0u);
}

}  // namespace
}  // namespace lw
