#include "base/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>

namespace lw {
namespace {

namespace fs = std::filesystem;

TEST(DataDirTest, ChoiceFollowsEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    fs::path want;
  };
  const Case cases[] = {
      {{{"LOCALAPPDATA", "/la"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/h"}}, "/la/Lumaweave"},
      {{{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/h"}}, "/xdg/Lumaweave"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/share/Lumaweave"},
      {{{"HOME", "/h"}}, "/h/.local/share/Lumaweave"},
  };
  for (const auto& c : cases) {
    auto env = [&](const char* name) {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(chooseDataDir(env, "/opt/lw"), c.want);
  }
}

TEST(DataDirTest, CreatedPrivateOnFirstUse) {
  std::string tmpl = (fs::temp_directory_path() / "lw-datadir-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  fs::path root = tmpl;
  std::string oldLocal = envOrEmpty("LOCALAPPDATA");
  ::setenv("LOCALAPPDATA", (root / "local").c_str(), 1);
  setDataDirForTest({});
  fs::path dir = dataDir();
  if (oldLocal.empty()) {
    ::unsetenv("LOCALAPPDATA");
  } else {
    ::setenv("LOCALAPPDATA", oldLocal.c_str(), 1);
  }
  setDataDirForTest({});

  EXPECT_EQ(dir, root / "local" / "Lumaweave");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((root / "local").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  setDataDirForTest(root / "override");
  EXPECT_EQ(dataDir(), root / "override");
  EXPECT_TRUE(fs::is_directory(root / "override"));
  setDataDirForTest({});
  fs::remove_all(root);
}

}  // namespace
}  // namespace lw
