#include "app/playback_wiring.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/data_dir.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

TEST(PlaybackWiring, LastSceneIsRecordedAndResumedPerProject) {
  testing::TempDir dir;
  testing::LogCapture cap;
  App a;
  a.dataDir = dir / "data";
  SettingsStore store(a.dataDir);
  a.settingsOverride = &store;
  const fs::path path = dir / "porch.json";
  a.projs = {projEntry{"porch", path, dir / "content"}};
  a.setCurrent(a.projs[0]);
  auto p = std::make_shared<Project>();
  p->scenes = std::vector<Scene>(3);
  for (std::size_t i = 0; i < 3; ++i) (*p->scenes)[i].id = "s" + std::to_string(i);
  auto pl = newPlayer(p, "");
  a.pl.store(pl);

  EXPECT_TRUE(resumeShowAtStart(a));  // nothing on record: the first enabled scene
  EXPECT_EQ(testing::countOf(cap.text(), "Startup: no remembered scene on record for this project"), 1);
  pl->Select(2);
  recordLastScene(a);
  EXPECT_EQ(store.read([](const nativeSettings& s) { return s.LastScene; }),
            (std::map<std::string, std::string>{{path.string(), "s2"}}));
  pl->Select(0);
  EXPECT_TRUE(resumeShowAtStart(a));
  EXPECT_EQ(pl->State().index, 2u);
  EXPECT_EQ(testing::countOf(cap.text(), "Show resumed from the scene the show window last closed on (scene 3)."), 1);
  {
    std::lock_guard lk(pl->mu);
    (*p->scenes)[2].skip = true;  // the remembered scene was skipped since
  }
  EXPECT_TRUE(resumeShowAtStart(a));
  EXPECT_EQ(pl->State().index, 0u);
  EXPECT_EQ(testing::countOf(cap.text(), "Startup: no remembered scene on record for this project"), 2);
  {
    std::lock_guard lk(pl->mu);
    for (Scene& s : *p->scenes) s.skip = true;
  }
  EXPECT_FALSE(resumeShowAtStart(a));  // all skipped: not resumed
}

}  // namespace
}  // namespace lw
