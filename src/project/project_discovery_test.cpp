#include "project/project_discovery.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(CandidateDirs, OrderAndOptionalEntries) {
  auto all = candidateDirs("/exe", "/lad", "/src", "/home/u");
  std::vector<fs::path> want = {"/lad/Lumaweave", "/exe", "/src", "/home/u/Documents/Lumaweave", "/home/u/Downloads"};
  EXPECT_EQ(all, want);
  EXPECT_EQ(candidateDirs("/exe", "", "", ""), std::vector<fs::path>{"/exe"});
  EXPECT_EQ(candidateDirs("/exe", "", "/src", ""), (std::vector<fs::path>{"/exe", "/src"}));
}

TEST(FindProjects, FiveCandidatesInOrderWithoutDuplicates) {
  TempDir t;
  const fs::path data = t / "data", exe = t / "exe", src = t / "src", docs = t / "docs", dl = t / "dl";
  for (const char* n : {"b.json", "_autosave.json", "A.json", "notes.JSON", "_prefs.json", "_shows.json",
                        "wall.levelundo.json", "wall.LevelUndo.JSON", "_Prefs.json", "readme.txt"}) {
    writeFile(data / "projects" / n, "{}");
  }
  fs::create_directories(data / "projects" / "folder.json");  // a folder is not a project
  writeFile(src / "projects" / "z.json", "{}");
  writeFile(src / "projects" / "_autosave.json", "{}");
  writeFile(dl / "projects" / "dl.json", "{}");
  fs::create_directories(exe);
  fs::create_symlink(data / "projects", exe / "projects");  // reached twice only through another name
  // docs has no projects folder at all.

  // The data folder listed twice (as when the executable lives there) gives its projects once.
  auto got = findProjects({data, data.string() + "/", src, docs, dl});
  std::vector<std::string> names;
  for (const auto& e : got) names.push_back(e.Name);
  std::vector<std::string> want = {
      "Last session (autosave)  [" + data.string() + "]",
      "A  [" + data.string() + "]",
      "_Prefs  [" + data.string() + "]",
      "b  [" + data.string() + "]",
      "notes.JSON  [" + data.string() + "]",
      "Last session (autosave)  [" + src.string() + "]",
      "z  [" + src.string() + "]",
      "dl  [" + dl.string() + "]",
  };
  EXPECT_EQ(names, want);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].Path, data / "projects" / "_autosave.json");
  EXPECT_EQ(got[0].Content, data / "content");
  EXPECT_EQ(got.back().Content, dl / "content");
}

TEST(PickProject, ExactPathOrFirst) {
  std::vector<projEntry> ps = {{"a", "/p/a.json", ""}, {"b", "/p/b.json", ""}};
  EXPECT_EQ(pickProject(ps, "/p/b.json"), 1u);
  EXPECT_EQ(pickProject(ps, "/p/gone.json"), 0u);
  EXPECT_EQ(pickProject(ps, "/P/b.json"), 0u);
  EXPECT_EQ(pickProject({}, "/p/a.json"), 0u);
}

}  // namespace
}  // namespace lw
