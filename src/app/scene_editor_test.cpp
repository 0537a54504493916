#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "project/copy_pictures.h"
#include "project/project_json.h"
#include "project/scene_edits.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::logged;
using testing::readFile;
using testing::takeLogLines;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

struct EditorFixture {
  TempDir dir;
  App app;
  fs::path projectPath;

  explicit EditorFixture(int scenes = 3, int surfaces = 2) {
    app.dataDir = dir / "data";
    projectPath = dir / "projects" / "room.json";
    auto p = std::make_shared<Project>();
    p->surfaces.emplace();
    for (int i = 1; i <= surfaces; ++i) {
      Surface s;
      s.id = "s" + std::to_string(i);
      p->surfaces->push_back(s);
    }
    p->scenes.emplace();
    for (int i = 1; i <= scenes; ++i) {
      Scene s;
      s.id = "sc" + std::to_string(i);
      s.name = "Scene " + std::to_string(i);
      s.duration = 7;
      p->scenes->push_back(s);
    }
    app.pl.store(newPlayer(p, dir / "content"));
    app.setCurrent(projEntry{"room", projectPath, dir / "content"});
    app.services.catalogue = [] {
      return std::vector<fxInfo>{{"fire", "Fire", ""}, {"hidden", "Hidden", ""}, {"snow", "Snow", ""}};
    };
    app.services.releaseHiddenPhysID = [](const std::string& id) { return id == "hidden"; };
  }

  Project& project() { return *app.pl.load()->P; }
  List<Scene> savedScenes() { return decodeScenes(readFile(scenesPath(app.dataDir, projectPath))).value(); }
};

TEST(SceneEditor, ChoicesListEffectsThenVideosOnce) {
  EditorFixture f;
  writeFile(f.dir / "content" / "b.mp4", "v");
  writeFile(f.dir / "content" / "immerground-beat.MOV", "v");
  writeFile(f.dir / "content" / "photo.png", "p");
  fs::create_directories(f.dir / "content" / "dir.mp4");
  writeFile(f.dir / "shared" / "b.mp4", "dup");
  writeFile(f.dir / "shared" / "winter.webm", "v");
  writeFile(f.dir / "shared" / "summer.webm", "v");
  setSharedContentDir(f.dir / "shared");
  f.app.services.seasonFileOK = [](const fs::path&, const std::string& n) { return n != "summer.webm"; };
  auto choices = f.app.editChoices();
  setSharedContentDir("");
  std::vector<std::string> ids, names;
  for (const auto& c : choices) ids.push_back(c.id);
  for (const auto& c : choices) names.push_back(c.name);
  std::sort(ids.begin() + 2, ids.begin() + 4);  // directory order within a folder is the file system's
  EXPECT_EQ(ids, (std::vector<std::string>{"fire", "snow", "video:b.mp4", "video:immerground-beat.MOV", "video:winter.webm"}));
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Beat loop (plays in time with the music): immerground-beat.MOV") != names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Personal video (season untagged): winter.webm") != names.end());
}

TEST(SceneEditor, ApplyAssignsTheChosenLookAndSaves) {
  EditorFixture f;
  f.app.editor = SceneEditorSelection{0, 3, 9, 3, 2, 1, 2, true};  // choice 3 wraps to "snow", palette 9 to 1
  takeLogLines();
  f.app.edApply();
  const Scene& sc = (*f.project().scenes)[0];
  ASSERT_TRUE(sc.assign);
  ASSERT_EQ(sc.assign->size(), 2u);
  const Assign& a = sc.assign->at("s2");
  EXPECT_EQ(a.type, "fx");
  EXPECT_EQ(a.id, "snow");
  EXPECT_EQ(a.c1, "#40ff70");
  EXPECT_EQ(a.c2, "#000000");
  EXPECT_EQ(a.speed, 1.5);
  EXPECT_EQ(a.scale, 1.6);
  EXPECT_EQ(a.inten, 0.7);
  EXPECT_EQ(a.angle, 90);
  EXPECT_TRUE(a.reverse);
  EXPECT_TRUE(f.app.pl.load()->pinned);
  EXPECT_EQ(f.app.pl.load()->controlGen, 1u);
  EXPECT_TRUE(logged(takeLogLines(), "Scene \"Scene 1\": Snow in Bright green on 2 surface(s). Saved."));
  auto saved = f.savedScenes();
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)[0].assign->at("s1").id, "snow");

  // One surface, a video; then a selection past the last surface assigns nothing but still pins and saves.
  writeFile(f.dir / "content" / "clip.mp4", "v");
  f.app.editor = SceneEditorSelection{1, 2, 0, 9, 9, 9, 9, false};
  f.app.edApply();
  const Assign& v = (*f.project().scenes)[0].assign->at("s1");
  EXPECT_EQ(v.type, "media");
  ASSERT_TRUE(v.src);
  EXPECT_EQ(v.src->url, "clip.mp4");
  EXPECT_EQ(v.fit, "cover");
  EXPECT_EQ(v.id, "");
  f.app.editor.surface = 5;
  takeLogLines();
  f.app.edApply();
  EXPECT_EQ(f.app.pl.load()->controlGen, 3u);
  EXPECT_TRUE(logged(takeLogLines(), "Scene \"Scene 1\": Personal video (season untagged): clip.mp4 in Warm orange on 0 surface(s). Saved."));
}

TEST(SceneEditor, DurationNewAndDelete) {
  EditorFixture f(3);
  takeLogLines();
  f.app.edDur(-5);
  EXPECT_EQ((*f.project().scenes)[0].duration, 5);
  EXPECT_TRUE(logged(takeLogLines(), "Scene \"Scene 1\" now lasts 5 s."));
  EXPECT_EQ((*f.savedScenes())[0].duration, 5);

  f.app.pl.load()->Select(1);
  f.app.edNew();
  ASSERT_EQ(f.project().sceneCount(), 4u);
  EXPECT_EQ((*f.project().scenes)[3].id, "ed4");
  EXPECT_EQ(f.app.pl.load()->State().index, 3u);
  EXPECT_TRUE(f.app.pl.load()->pinned);
  EXPECT_TRUE(logged(takeLogLines(), "Made \"Scene 2 copy\". Pick an effect and press Apply to change it."));
  EXPECT_EQ(f.savedScenes()->size(), 4u);

  f.app.edDel();  // the last scene: the player wraps to the first
  EXPECT_EQ(f.project().sceneCount(), 3u);
  EXPECT_EQ(f.app.pl.load()->State().index, 0u);
  EXPECT_TRUE(logged(takeLogLines(), "Deleted scene \"Scene 2 copy\" (saved)."));
  EXPECT_EQ(f.savedScenes()->size(), 3u);
}

TEST(SceneEditor, OnlySceneIsNotDeleted) {
  EditorFixture f(1);
  takeLogLines();
  f.app.edDel();
  EXPECT_EQ(f.project().sceneCount(), 1u);
  EXPECT_TRUE(logged(takeLogLines(), "Cannot delete the only scene."));
  EXPECT_FALSE(fs::exists(scenesPath(f.app.dataDir, f.projectPath)));
}

TEST(SceneEditor, NoSideFileWithoutAShownProject) {
  EditorFixture f;
  f.app.setCurrent(projEntry{});
  f.app.edDur(5);
  EXPECT_EQ((*f.project().scenes)[0].duration, 12);
  EXPECT_FALSE(fs::exists(f.app.dataDir / "native-maps"));
}

TEST(SceneEditor, SaveFailureIsLoggedAndReturned) {
  EditorFixture f;
  writeFile(f.app.dataDir / "native-maps", "a file where the folder should be");
  takeLogLines();
  EXPECT_FALSE(f.app.saveScenes());
  auto lines = takeLogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("ERROR could not save scenes: ", 0) == 0; }));
  (*f.project().scenes)[0].fade_in = std::nan("");
  takeLogLines();
  EXPECT_FALSE(f.app.saveScenes());
  lines = takeLogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("ERROR could not marshal scenes: ", 0) == 0; }));
}

}  // namespace
}  // namespace lw
