// Saves interrupted by kill -9: a child copy of this test program saves a project and the settings in a
// loop and is killed at a random moment; the next start must find both files decodable and no temporary
// file left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include "base/settings.h"
#include "platform/process.h"
#include "project/project_store.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDirVar = "LW_SAVE_KILL_DIR";

Project roomWithPoints(int round) {
  Project p;
  p.name = "round " + std::to_string(round);
  p.surfaces.emplace();
  for (int s = 0; s < 4; ++s) {
    Surface surf;
    surf.id = "s" + std::to_string(s);
    std::vector<Point> pts;
    for (int i = 0; i < 500; ++i) pts.push_back({(i % 997) / 997.0 + round * 1e-6, (i % 991) / 991.0});
    surf.poly = std::move(pts);
    p.surfaces->push_back(std::move(surf));
  }
  return p;
}

// Not a test of its own: the body the parent runs in a child process. Saves until it is killed.
TEST(SaveKillChild, SavesUntilKilled) {
  const char* dir = std::getenv(kDirVar);
  if (dir == nullptr) GTEST_SKIP() << "runs only as the child of SaveKill.NoTemporaryFileSurvivesAKill";
  SettingsStore settings{fs::path(dir)};
  std::cout << "saving" << std::endl;
  for (int round = 1;; ++round) {
    ASSERT_TRUE(roomWithPoints(round).save(fs::path(dir) / "room.json"));
    for (int i = 0; i < 10; ++i) {
      nativeSettings s;
      s.InstallID = "round " + std::to_string(round);
      s.PlaceName = std::string(static_cast<std::size_t>(1000 * i), 'x');
      settings.replace(s);
    }
  }
}

std::vector<std::string> temporaryFiles(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".tmp")) out.push_back(n);
  }
  return out;
}

TEST(SaveKill, NoTemporaryFileSurvivesAKill) {
  testing::TempDir t;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayUs(0, 15000);
  ASSERT_TRUE(roomWithPoints(0).save(t / "room.json"));
  nativeSettings first;
  first.InstallID = "round 0";
  SettingsStore(t.path()).replace(first);
  int interrupted = 0;
  for (int kill = 0; kill < 100; ++kill) {
    SCOPED_TRACE(kill);
    auto child = ChildProcess::start({self, "--gtest_filter=SaveKillChild.SavesUntilKilled"},
                                     {std::string(kDirVar) + "=" + t.path().string()});
    ASSERT_TRUE(child) << child.error().message();
    ASSERT_TRUE((*child)->readUntil([](const std::string& s) { return s.find("saving\n") != std::string::npos; },
                                    std::chrono::seconds(60)))
        << (*child)->output();
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
    (*child)->kill();
    EXPECT_EQ((*child)->wait(std::chrono::seconds(10)), -9);
    if (!temporaryFiles(t.path()).empty()) ++interrupted;

    // The next start.
    auto proj = loadProject(t / "room.json");
    ASSERT_TRUE(proj) << proj.error().message();
    EXPECT_TRUE(proj->name.starts_with("round ")) << proj->name;
    EXPECT_TRUE(SettingsStore(t.path()).load().InstallID.starts_with("round "));
    EXPECT_EQ(temporaryFiles(t.path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(t / "native-settings.json.corrupt"));
  }
  EXPECT_GT(interrupted, 0) << "no kill landed inside a save";
}

}  // namespace
}  // namespace lw
