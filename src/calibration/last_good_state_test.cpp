#include "calibration/last_good_state.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "calibration/calibration_state.h"
#include "calibration/last_good.h"
#include "calibration/side_files.h"
#include "project/project_store.h"
#include "render/player.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::logged;
using testing::readFile;
using testing::takeLogLines;
using testing::writeFile;

std::vector<Pair> gridPairs(double shift) {
  std::vector<Pair> out;
  for (int i = 0; i < 9; ++i) {
    const double x = 0.1 + 0.4 * (i % 3), y = 0.1 + 0.4 * (i / 3);
    out.push_back(Pair{{x, y}, {0.9 * x + shift, 0.95 * y + 0.02}});
  }
  return out;
}

calibFileV2 calib(double shift) {
  calibFileV2 f = newCalibRecord("test", 1700000000);
  f.Pairs = gridPairs(shift);
  f.ProjRes = {1920, 1080};
  f.Cam = "Cam A";
  f.CamRes = {1280, 720};
  f.CamID = "usb-a";
  return f;
}

struct RevertFixture : ::testing::Test {
  testing::TempDir dir;
  fs::path path;
  std::shared_ptr<Player> pl;
  RevertEnv env;
  std::string note;
  std::vector<std::string> before;  // the live state files' bytes before the revert

  void SetUp() override {
    setDataDirForTest(dir.path());
    fs::create_directories(dir.path() / "native-maps");
    path = dir / "room.json";
    auto proj = std::make_shared<Project>();
    proj->map.mode = "camera";
    proj->map.projRes = {1920, 1080};
    proj->map.pairs = gridPairs(0.05);
    ASSERT_TRUE(proj->save(path));
    pl = newPlayer(proj, dir / "content");
    env = RevertEnv{};
    env.projectPath = path;
    env.player = pl;
    env.cal.rig.camera = "0: Cam A";
    env.cal.rig.activeID = "usb-a";
    env.cal.rig.liveFrame = [] { return Size2{1280, 720}; };
    env.cal.setLastGoodNote = [this](const std::string& n) { note = n; };
    // The last-good snapshot: all five files, as they were then.
    for (const fs::path& f : calibrationStateFiles(path)) {
      writeFile(f, f == calibPath(path) ? *encodeCalibFile(calib(0.03)) : "then " + f.filename().string());
    }
    ASSERT_TRUE(saveLastGoodState(*pl, path, env.cal.rig));
    // Since then every file changed and one disappeared.
    for (const fs::path& f : calibrationStateFiles(path)) {
      writeFile(f, f == calibPath(path) ? *encodeCalibFile(calib(0.05)) : "now " + f.filename().string());
    }
    fs::remove(surfCalCandPath(path));
    {
      std::lock_guard lk(pl->mu);
      pl->P->map.pairs = gridPairs(0.07);
    }
    before.clear();
    for (const fs::path& f : calibrationStateFiles(path)) before.push_back(readFile(f));
    takeLogLines();
  }
  void TearDown() override { setDataDirForTest({}); }

  std::vector<std::string> revert() {
    revertLastGood(env);
    return takeLogLines();
  }
  void expectUnchanged() {
    std::size_t i = 0;
    for (const fs::path& f : calibrationStateFiles(path)) EXPECT_EQ(readFile(f), before[i++]) << f;
    std::lock_guard lk(pl->mu);
    EXPECT_EQ(pl->P->map.pairs->front().p[0], gridPairs(0.07).front().p[0]);
  }
};

TEST_F(RevertFixture, RestoresEveryFileAndWritesTheRecoveryCopy) {
  const auto lines = revert();
  EXPECT_TRUE(logged(lines, kRevertedNote));
  EXPECT_EQ(note, kRevertedNote);
  for (const fs::path& f : calibrationStateFiles(path)) {
    EXPECT_EQ(readFile(f), f == calibPath(path) ? *encodeCalibFile(calib(0.03)) : "then " + f.filename().string());
  }
  {
    std::lock_guard lk(pl->mu);
    EXPECT_EQ(pl->P->map.pairs->front().p[0], gridPairs(0.05).front().p[0]);
  }
  fs::path rec = lastGoodStatePath(path);
  rec += ".before-revert";
  const auto recovery = decodeLastGoodState(readFile(rec));
  ASSERT_TRUE(recovery);
  EXPECT_EQ(recovery->Files.size(), 4u);  // the candidates file was missing
  EXPECT_EQ(recovery->Files.at(".corners.json").bytes, before[0]);
  EXPECT_EQ(recovery->Map.pairs->front().p[0], gridPairs(0.07).front().p[0]);
  // The saved project carries the restored map.
  EXPECT_EQ(loadProject(path)->map.pairs->front().p[0], gridPairs(0.05).front().p[0]);
}

TEST_F(RevertFixture, FailedThirdWriteRollsEveryFileBack) {
  int writes = 0;
  env.writeFile = [&](const fs::path& p, std::string_view b) -> Status {
    if (++writes == 3) return fail("disk full");
    return writeFileAtomic(p, b);
  };
  const auto lines = revert();
  EXPECT_TRUE(logged(lines, "Revert last good failed: disk full; file rollback: <nil>"));
  expectUnchanged();
  EXPECT_TRUE(note.empty());
}

TEST_F(RevertFixture, RefusalsLeaveEverythingUnchanged) {
  struct Case {
    std::function<void(RevertFixture&)> change;
    std::string line;
  };
  const Case cases[] = {
      {[](RevertFixture& f) { f.env.cal.rig.camera = "0: Cam B"; },
       "Revert last good: camera changed; current calibration kept."},
      {[](RevertFixture& f) { f.env.cal.rig.activeID = "usb-z"; },
       "Revert last good: was measured with a different camera (the device id differs - another unit or a "
       "different USB port); current map kept."},
      {[](RevertFixture& f) { f.env.cal.rig.liveFrame = [] { return Size2{640, 480}; }; },
       "Revert last good: was measured at camera resolution 1280x720, now 640x480; current map kept."},
      {[](RevertFixture& f) {
         std::lock_guard lk(f.pl->mu);
         f.pl->P->map.projRes = {1280, 800};
       },
       "Revert last good: was measured at 1920x1080 but the projector is now 1280x800; current map kept."},
      {[](RevertFixture& f) { f.env.runningJob = [] { return std::string("Guided setup"); }; },
       "Revert last good: wait for Guided setup to finish; the current run was not stopped."},
      {[](RevertFixture& f) { writeFile(lastGoodStatePath(f.path), R"({"version":2})"); },
       "Revert last good: invalid last-good snapshot. Current calibration kept."},
  };
  for (const Case& c : cases) {
    RevertFixture::TearDown();
    RevertFixture::SetUp();
    c.change(*this);
    const auto lines = revert();
    EXPECT_TRUE(logged(lines, c.line)) << c.line << " | " << (lines.empty() ? "" : lines.back());
    std::size_t i = 0;
    for (const fs::path& f : calibrationStateFiles(path)) EXPECT_EQ(readFile(f), before[i++]) << c.line;
  }
}

TEST_F(RevertFixture, CameraFieldsOfTheSnapshotAndBusyLock) {
  // A snapshot whose own camera fields differ (its calibration file left out, so only they decide).
  auto s = decodeLastGoodState(readFile(lastGoodStatePath(path)));
  s->Files.erase(".calib.json");
  s->CamRes = {640, 480};
  ASSERT_TRUE(writeLastGoodState(path, *s));
  EXPECT_TRUE(logged(revert(), "Revert last good: camera resolution changed; current calibration kept."));
  s->Cam = "Cam Q";
  ASSERT_TRUE(writeLastGoodState(path, *s));
  EXPECT_TRUE(logged(revert(), "Revert last good: camera changed; current calibration kept."));
  expectUnchanged();
  std::lock_guard busy(mappingLock());
  EXPECT_TRUE(logged(revert(), "Revert last good: a calibration check or another mapping change is in progress - try "
                               "again in a moment."));
}

TEST_F(RevertFixture, FromTheCopyAlone) {
  fs::remove(lastGoodStatePath(path));
  writeFile(lastGoodPath(path), *encodeCalibFile(calib(0.02)));
  {
    std::lock_guard lk(pl->mu);
    pl->P->scan = ScanRef{};
    pl->P->map.badCal = true;
  }
  revert();
  EXPECT_EQ(readFile(calibPath(path)), *encodeCalibFile(calib(0.02)));
  EXPECT_FALSE(fs::exists(overlayPath(path)));
  EXPECT_FALSE(fs::exists(surfCalPath(path)));
  std::lock_guard lk(pl->mu);
  EXPECT_FALSE(pl->P->scan);
  EXPECT_FALSE(pl->P->map.badCal);
  // A copy of 5 pairs is no usable mapping.
  calibFileV2 five = calib(0.02);
  five.Pairs.resize(5);
  writeFile(lastGoodPath(path), *encodeCalibFile(five));
  fs::remove(lastGoodStatePath(path));
  pl->mu.unlock();
  EXPECT_TRUE(logged(revert(), "Revert last good: no usable last-good mapping. Current calibration kept."));
  pl->mu.lock();
}

TEST_F(RevertFixture, RemoveLastGood) {
  writeFile(lastGoodPath(path), "copy");
  removeLastGood(path);
  EXPECT_FALSE(fs::exists(lastGoodPath(path)));
  EXPECT_FALSE(fs::exists(lastGoodStatePath(path)));
  removeLastGood(path);  // already gone: silent
  EXPECT_TRUE(takeLogLines().empty());
}

TEST(LastGood, Decisions) {
  EXPECT_FALSE(decideLastGood(false, false, false, 1.05, 1.0, true, true));
  EXPECT_TRUE(decideLastGood(false, false, false, 1.06, 1.0, true, true));
  EXPECT_TRUE(decideLastGood(false, true, false, 0, 0, false, false));
  EXPECT_FALSE(decideLastGood(true, true, false, 0, 0, false, false));
  EXPECT_FALSE(decideLastGood(false, true, true, 0, 0, false, false));
  calibFileV2 f;
  f.HoldRMS = 0.8;
  EXPECT_FALSE(calibHoldout(&f).known);
  EXPECT_FALSE(earnsLastGood("promoted-unverified", false, false));
  EXPECT_FALSE(earnsLastGood("promoted", false, true));
  EXPECT_TRUE(earnsLastGood("promoted", false, false));
}

}  // namespace
}  // namespace lw
