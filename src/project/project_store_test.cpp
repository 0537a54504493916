#include "project/project_store.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/settings.h"
#include "project/project_json.h"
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

const char* kNote = "NOTE: the project file was corrupt - recovered the last good copy (.bak).";

TEST(LoadProject, BackupRules) {
  const std::string good = R"({"name": "from bak"})";
  struct Case {
    const char* what;
    std::optional<std::string> main, bak;  // nullopt: no such file
    const char* wantName;                 // nullptr: the load fails
    bool note;
  } cases[] = {
      {"syntax error, valid backup", "{\"name\": ", good, "from bak", true},
      {"fraction in a whole-number field", R"({"name": "main", "visitormode": 1.5})", good, "from bak", true},
      {"wrong type", R"({"name": 7})", good, "from bak", true},
      {"syntax error, no backup", "{oops", std::nullopt, nullptr, false},
      {"syntax error, empty backup", "{oops", "", nullptr, false},
      {"syntax error, broken backup", "{oops", "[1", nullptr, false},
      {"empty file, valid backup", "", good, "from bak", false},
      {"missing file, valid backup", std::nullopt, good, "from bak", false},
      {"missing file, no backup", std::nullopt, std::nullopt, nullptr, false},
      {"good file", R"({"name": "main"})", good, "main", false},
  };
  for (const Case& c : cases) {
    TempDir t;
    const fs::path p = t / "room.json";
    if (c.main) writeFile(p, *c.main);
    if (c.bak) writeFile(t / "room.json.bak", *c.bak);
    takeLogLines();
    auto r = loadProject(p);
    auto lines = takeLogLines();
    if (c.wantName == nullptr) {
      EXPECT_FALSE(r) << c.what;
    } else {
      ASSERT_TRUE(r) << c.what << ": " << r.error().message();
      EXPECT_EQ(r->name, c.wantName) << c.what;
    }
    EXPECT_EQ(logged(lines, kNote), c.note) << c.what;
  }
}

TEST(LoadProject, SaveAfterRecoveryKeepsTheGoodBackup) {
  TempDir t;
  const fs::path p = t / "room.json";
  const std::string good = R"({"name": "from bak"})";
  writeFile(p, "{\"name\": ");
  writeFile(t / "room.json.bak", good);
  auto r = loadProject(p);
  ASSERT_TRUE(r) << r.error().message();
  r->name = "edited";
  ASSERT_TRUE(r->save(p));  // the exit save
  EXPECT_EQ(readFile(t / "room.json.bak"), good);
  EXPECT_EQ(loadProject(p).value().name, "edited");
  // From then on the file is sound again and saves rotate the backup as usual.
  ASSERT_TRUE(r->save(p));
  EXPECT_EQ(loadProject(t / "room.json.bak").value().name, "edited");
}

TEST(LoadProject, ByteOrderMarkIsSkipped) {
  TempDir t;
  writeFile(t / "room.json", "\xEF\xBB\xBF{\"name\": \"marked\"}");
  auto r = loadProject(t / "room.json");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->name, "marked");
  writeFile(t / "native-settings.json", "\xEF\xBB\xBF{\"install_id\":\"abc\"}");
  takeLogLines();
  EXPECT_EQ(SettingsStore(t.path()).load().InstallID, "abc");
  EXPECT_TRUE(takeLogLines().empty());
}

TEST(LoadProject, FullFixtureLoadsAndSavesByteForByte) {
  TempDir t;
  const std::string golden = readFile(fs::path(LW_SOURCE_DIR) / "src/project/testdata/full_project.json");
  ASSERT_FALSE(golden.empty());
  writeFile(t / "in.json", golden);
  auto p = loadProject(t / "in.json");
  ASSERT_TRUE(p) << p.error().message();
  ASSERT_TRUE(p->save(t / "out.json"));
  EXPECT_EQ(readFile(t / "out.json"), golden);
  ASSERT_TRUE(p->save(t / "in.json"));  // saving over it keeps the old bytes as .bak
  EXPECT_EQ(readFile(t / "in.json.bak"), golden);
}

TEST(LoadProject, DecodingErrorOfTheMainFileIsReported) {
  TempDir t;
  writeFile(t / "p.json", R"({"visitormode": 2.5})");
  writeFile(t / "p.json.bak", "not json either");
  auto r = loadProject(t / "p.json");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("visitormode"), std::string::npos) << r.error().message();
}

TEST(LoadProject, DefaultsOnlyForExactZero) {
  TempDir t;
  writeFile(t / "a.json", R"({"map": {"projRes": [0, 720], "sigma": -0.5},
    "playlist": {"crossfade": -1}, "output": {"gamma": 2.2},
    "scenes": [{"duration": 0}, {"duration": -3}, {"duration": 5}]})");
  writeFile(t / "b.json", R"({"map": {"projRes": [1280, 0]}, "scenes": null})");
  auto a = loadProject(t / "a.json");
  auto b = loadProject(t / "b.json");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->map.projRes, (Size2{1920, 1080}));
  EXPECT_EQ(b->map.projRes, (Size2{1280, 0}));
  EXPECT_EQ(a->map.sigma, -0.5);
  EXPECT_EQ(b->map.sigma, 0.3);
  EXPECT_EQ(a->playlist.crossfade, -1);
  EXPECT_EQ(b->playlist.crossfade, 1.5);
  EXPECT_EQ(a->output.brightness, 1);
  EXPECT_EQ(a->output.gamma, 2.2);
  EXPECT_EQ(b->output.gamma, 1);
  ASSERT_EQ(a->sceneCount(), 3u);
  EXPECT_EQ((*a->scenes)[0].duration, 120);
  EXPECT_EQ((*a->scenes)[1].duration, 120);
  EXPECT_EQ((*a->scenes)[2].duration, 5);
  EXPECT_FALSE(b->scenes.has_value());
}

struct HookLog {
  std::vector<std::string> calls;
  std::optional<Project> saved;
  fs::path savedPath;
  Status result;
};

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setPreEncodeHook([this](Project& p) {
      log.calls.push_back("pre");
      p.name += " (base)";  // a temporary change the post hook undoes
    });
    setPostEncodeHook([this](Project& p) {
      log.calls.push_back("post");
      p.name.resize(p.name.size() - 7);
    });
    setPostSaveHook([this](const std::shared_ptr<const std::string>& bytes, const fs::path& path, const Status& st) {
      log.calls.push_back("saved");
      if (auto p = decodeProject(*bytes)) log.saved = *p;
      log.savedPath = path;
      log.result = st;
    });
  }
  void TearDown() override {
    setPreEncodeHook(nullptr);
    setPostEncodeHook(nullptr);
    setPostSaveHook(nullptr);
  }
  HookLog log;
  TempDir dir;
};

TEST_F(SaveTest, WritesTheEncodingKeepsABackupAndCallsTheHooks) {
  const fs::path path = dir / "room.json";
  writeFile(path, "old content");
  Project p;
  p.name = "Room";
  ASSERT_TRUE(p.save(path));
  EXPECT_EQ(p.name, "Room");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"pre", "post", "saved"}));
  const std::string bytes = readFile(path);
  EXPECT_NE(bytes.find("\"name\": \"Room (base)\""), std::string::npos);
  EXPECT_EQ(readFile(dir / "room.json.bak"), "old content");
  ASSERT_TRUE(log.saved);
  EXPECT_EQ(log.saved->name, "Room (base)");  // what the file holds, not the live record
  EXPECT_EQ(log.savedPath, path);
  EXPECT_TRUE(log.result);
  auto back = decodeProject(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(encodeProject(*back).value(), bytes);
}

TEST_F(SaveTest, NonFiniteNumberWritesNothing) {
  const fs::path path = dir / "room.json";
  writeFile(path, "previous");
  Project p;
  p.name = "Room";
  p.output.gamma = std::nan("");
  EXPECT_FALSE(p.save(path));
  EXPECT_EQ(readFile(path), "previous");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"pre", "post"}));
  EXPECT_EQ(p.name, "Room");
}

TEST_F(SaveTest, WriteFailureStillReachesThePostSaveHook) {
  Project p;
  const fs::path path = dir / "no-such-folder" / "room.json";
  Status st = p.save(path);
  EXPECT_FALSE(st);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"pre", "post", "saved"}));
  EXPECT_FALSE(log.result);
}

// A calibrated project: camera map with pairs and a local fit, two surfaces with their own calibration.
Project calibrated() {
  Project p;
  p.name = "Cal";
  p.map.mode = "camera";
  p.map.local = true;
  p.map.pairs = std::vector<Pair>{Pair{{0.1, 0.2}, {100, 200}}, Pair{{0.5, 0.5}, {960, 540}}};
  p.map.projRes = {1920, 1080};
  for (const char* id : {"s1", "s2"}) {
    Surface s;
    s.id = id;
    s.poly = std::vector<Point>{{0, 0}, {0.5, 0}, {0.5, 0.5}};
    s.quad = std::vector<Point>{};
    s.cal = SurfCal{std::vector<Pair>{Pair{{0.25, 0.25}, {480, 270}}}};
    if (!p.surfaces) p.surfaces.emplace();
    p.surfaces->push_back(std::move(s));
  }
  return p;
}

TEST(MapDeactivation, SavesKeepTheStashedCalibration) {
  TempDir dir;
  const fs::path path = dir / "cal.json";
  Project p = calibrated();
  const std::string onDisk = encodeProject(p).value();
  deactivateProjectMapping(p);
  EXPECT_EQ(p.map.mode, "identity");
  EXPECT_FALSE(p.map.pairs.has_value());
  EXPECT_FALSE(p.map.local);
  EXPECT_FALSE((*p.surfaces)[0].cal.has_value());
  EXPECT_TRUE(deactivatedShape(&p));
  EXPECT_TRUE(deactivationStashHeldBy(p));

  // Unchanged: the file gets exactly the calibrated project.
  ASSERT_TRUE(p.save(path));
  EXPECT_EQ(readFile(path), onDisk);
  EXPECT_EQ(p.map.mode, "identity");  // the live project stays deactivated

  // s2's outline is edited and s3 is added: neither gets a calibration, and s2 is logged.
  (*p.surfaces)[1].poly->push_back({0.1, 0.9});
  Surface s3;
  s3.id = "s3";
  p.surfaces->push_back(s3);
  takeLogLines();
  ASSERT_TRUE(p.save(path));
  auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "Deactivation stash: s2 changed shape since the deactivation (or its ID was reused) - "
                            "its old per-surface calibration is not carried onto this save."));
  auto saved = loadProject(path).value();
  EXPECT_EQ(saved.map.mode, "camera");
  EXPECT_EQ(saved.pairCount(), 2u);
  EXPECT_TRUE(saved.map.local);
  ASSERT_EQ(saved.surfaceCount(), 3u);
  EXPECT_TRUE((*saved.surfaces)[0].cal.has_value());
  EXPECT_FALSE((*saved.surfaces)[1].cal.has_value());
  EXPECT_FALSE((*saved.surfaces)[2].cal.has_value());

  // A copy is another record: the stash does not apply to it.
  Project copy = p;
  ASSERT_TRUE(copy.save(dir / "copy.json"));
  EXPECT_EQ(loadProject(dir / "copy.json").value().map.mode, "identity");
  EXPECT_TRUE(deactivationStashHeldBy(p));
}

TEST(MapDeactivation, NewCalibrationDropsTheStash) {
  TempDir dir;
  const fs::path path = dir / "cal.json";
  Project p = calibrated();
  deactivateProjectMapping(p);
  p.map.mode = "camera";
  p.map.pairs = std::vector<Pair>{Pair{{0.3, 0.3}, {1, 1}}};
  ASSERT_TRUE(p.save(path));
  EXPECT_FALSE(deactivationStashHeldBy(p));
  EXPECT_EQ(loadProject(path).value().pairCount(), 1u);
  // Back to identity by other means: the old stash does not come back.
  p.map.mode = "identity";
  p.map.pairs.reset();
  ASSERT_TRUE(p.save(path));
  EXPECT_EQ(loadProject(path).value().map.mode, "identity");
}

TEST(MapDeactivation, DeactivatedShape) {
  Project p = calibrated();
  deactivateProjectMapping(p);
  EXPECT_TRUE(deactivatedShape(&p));
  Project emptyPairs = p;
  emptyPairs.map.pairs.emplace();  // present but empty does not count
  EXPECT_FALSE(deactivatedShape(&emptyPairs));
  Project local = p;
  local.map.local = true;
  EXPECT_FALSE(deactivatedShape(&local));
  Project cal = p;
  (*cal.surfaces)[1].cal.emplace();
  EXPECT_FALSE(deactivatedShape(&cal));
  EXPECT_FALSE(deactivatedShape(nullptr));

  // An empty pairs list present on the live record drops the stash on the next save.
  TempDir dir;
  p.map.pairs.emplace();
  ASSERT_TRUE(p.save(dir / "x.json"));
  EXPECT_FALSE(deactivationStashHeldBy(p));
  EXPECT_EQ(loadProject(dir / "x.json").value().map.mode, "identity");
}

TEST(MapDeactivation, UnencodableMapIsNotStashed) {
  TempDir dir;
  Project p = calibrated();
  (*p.map.pairs)[0].c[0] = std::nan("");
  takeLogLines();
  deactivateProjectMapping(p);
  auto lines = takeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ERROR stashing the deactivated map: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" - later saves this session can persist the session-local identity."), std::string::npos);
  EXPECT_FALSE(deactivationStashHeldBy(p));
  EXPECT_EQ(p.map.mode, "identity");  // deactivated all the same
  ASSERT_TRUE(p.save(dir / "p.json"));
  EXPECT_EQ(loadProject(dir / "p.json").value().map.mode, "identity");
}

TEST(MapDeactivation, SameSurfaceGeometry) {
  const Points a = std::vector<Point>{{0, 0}, {1, 0}, {1, 1}};
  const Points b = std::vector<Point>{{0, 0}, {1, 0}, {1, 1.0000001}};
  const Points n = std::vector<Point>{{0, 0}, {1, 0}, {1, std::nan("")}};
  const Points none = std::nullopt, empty = std::vector<Point>{};
  EXPECT_TRUE(sameSurfaceGeometry(a, none, a, none));
  EXPECT_TRUE(sameSurfaceGeometry(a, none, a, empty));  // no points either way
  EXPECT_FALSE(sameSurfaceGeometry(a, none, b, none));
  EXPECT_FALSE(sameSurfaceGeometry(a, a, a, b));
  EXPECT_FALSE(sameSurfaceGeometry(n, none, n, none));  // NaN never equal
}

}  // namespace
}  // namespace lw
