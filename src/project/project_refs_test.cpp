#include "project/project_refs.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

TEST(ProjectRefs, RefusesNamesOutsideTheFolders) {
  TempDir t;
  const std::vector<fs::path> roots = {t / "proj", t / "content"};
  const char* bad[] = {"", "/etc/passwd", "\\server\\share", "C:\\x.png", "c:x.png", "../secret.png",
                       "masks/../../x.png", "a\\..\\..\\b", ".."};
  for (const char* b : bad) EXPECT_FALSE(resolveProjectRef(b, roots)) << b;
  EXPECT_FALSE(resolveProjectRef(std::string_view("a\0b.png", 7), roots));
  EXPECT_FALSE(resolveProjectRef("x.png", std::vector<fs::path>{}));
}

TEST(ProjectRefs, FirstFolderThatHoldsTheName) {
  TempDir t;
  const std::vector<fs::path> roots = {t / "proj", t / "content", t / "data"};
  writeFile(t / "content" / "masks" / "m.png", "x");
  writeFile(t / "data" / "cube.cube", "x");
  EXPECT_EQ(resolveProjectRef("masks/m.png", roots).value(), t / "content" / "masks" / "m.png");
  EXPECT_EQ(resolveProjectRef("cube.cube", roots).value(), t / "data" / "cube.cube");
  EXPECT_EQ(resolveProjectRef("missing.png", roots).value(), t / "proj" / "missing.png");
  EXPECT_EQ(resolveProjectRef("..hidden..png", roots).value(), t / "proj" / "..hidden..png");

  // A symbolic link inside a folder that points out of it is not followed there.
  fs::create_directories(t / "proj");
  writeFile(t / "outside" / "secret.png", "s");
  fs::create_directory_symlink(t / "outside", t / "proj" / "link");
  EXPECT_EQ(resolveProjectRef("link/secret.png", roots).value(), t / "content" / "link" / "secret.png");
}

}  // namespace
}  // namespace lw
