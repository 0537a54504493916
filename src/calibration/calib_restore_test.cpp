#include "calibration/calib_restore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "base/data_dir.h"
#include "base/format.h"
#include "calibration/calibration_state.h"
#include "calibration/carry_file.h"
#include "calibration/last_good.h"
#include "calibration/side_files.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::logged;
using testing::readFile;
using testing::takeLogLines;
using testing::writeFile;

std::vector<Pair> somePairs(int n) {
  std::vector<Pair> out;
  for (int i = 0; i < n; ++i) {
    const double x = 0.1 + 0.8 * (i % 3) / 2.0 + 0.01 * i, y = 0.1 + 0.8 * ((i / 3) % 3) / 2.0;
    out.push_back(Pair{{x, y}, {0.9 * x + 0.05, 0.95 * y + 0.02}});
  }
  return out;
}

calibFileV2 record(int pairs, double hold = 0.8) {
  calibFileV2 f = newCalibRecord("test", 1700000000);
  f.Pairs = somePairs(pairs);
  f.ProjRes = {1920, 1080};
  f.HoldRMS = hold;
  f.HoldN = 5;
  f.Cam = "0: Cam A";
  f.CamRes = {1280, 720};
  f.CamID = "usb-a";
  return f;
}

std::string bytesOf(const calibFileV2& f) { return *encodeCalibFile(f); }

struct RestoreFixture : ::testing::Test {
  testing::TempDir dir;
  fs::path path = "/projects/room.json";
  Project p;
  CalibEnv env;
  bool answer = true;
  int asked = 0, fresh = 0, surfLoads = 0;
  std::string note, pose;

  void SetUp() override {
    setDataDirForTest(dir.path());
    fs::create_directories(dir.path() / "native-maps");
    p.map.mode = "identity";
    p.map.projRes = {1920, 1080};
    p.surfaces = std::vector<Surface>(2);
    (*p.surfaces)[0].cal = SurfCal{};
    env.rig.camera = "1: Cam A";
    env.rig.activeID = "usb-a";
    env.rig.liveFrame = [] { return Size2{1280, 720}; };
    env.yesNoDestructive = [this](const std::string&, const std::string&) {
      ++asked;
      return answer;
    };
    env.freshnessAfterCarry = [this] { ++fresh; };
    env.loadSurfaceCal = [this](Project&, const fs::path&) { ++surfLoads; };
    env.setLastGoodNote = [this](const std::string& n) { note = n; };
    env.setPosePending = [this](const std::string& b) { pose = b; };
    takeLogLines();
  }
  void TearDown() override { setDataDirForTest({}); }

  std::vector<std::string> open() {
    applyOverlay(p, path, env);
    return takeLogLines();
  }
};

std::string appliedLine(int n, const calibFileV2& f) {
  return format("Applied saved native calibration (%d dots, measured %s, holdout error %.1f px over %d extra dots)", n,
                calibDateText(f.At), f.HoldRMS, f.HoldN);
}

TEST_F(RestoreFixture, CornersAgainstCalibrationByModificationTime) {
  const calibFileV2 f = record(6);
  writeFile(calibPath(path), bytesOf(f));
  writeFile(overlayPath(path), R"({"c":[[0.1,0.1],[0.9,0.1],[0.9,0.9],[0.1,0.9]],"src":[[0,0],[1,0],[1,1],[0,1]]})");
  const auto t = fs::last_write_time(calibPath(path));
  fs::last_write_time(overlayPath(path), t);
  auto lines = open();
  EXPECT_EQ(p.map.mode, "manual");
  EXPECT_TRUE(logged(lines, "Applied the saved hand-set 4-corner map for this project (rough: flat walls only, "
                            "accuracy not measured)"));
  EXPECT_EQ(p.map.manual[1], (Point{0.9, 0.1}));

  fs::last_write_time(calibPath(path), t + std::chrono::seconds(1));
  lines = open();
  EXPECT_EQ(p.map.mode, "camera");
  EXPECT_TRUE(logged(lines, appliedLine(6, f))) << lines.size();
  EXPECT_EQ(p.map.pairs->size(), 6u);
  EXPECT_FALSE((*p.surfaces)[0].cal);
  EXPECT_EQ(surfLoads, 1);
  EXPECT_TRUE(note.empty());
}

TEST_F(RestoreFixture, BlankOlderAndUnreadableFiles) {
  struct Case {
    std::string calib, corners;
    std::string mode, line;
  };
  const std::string bare = R"([{"c":[0.1,0.1],"p":[0.2,0.2]},{"c":[0.9,0.1],"p":[0.8,0.2]},)"
                           R"({"c":[0.9,0.9],"p":[0.8,0.8]},{"c":[0.1,0.9],"p":[0.2,0.8]}])";
  const Case cases[] = {
      {"[]", "", "identity", "Calibration was reset for this project (blank). Run Auto calibrate to make a new one."},
      {R"({"version":2,"kind":"blank"})", "", "identity",
       "Calibration was reset for this project (blank). Run Auto calibrate to make a new one."},
      {bare, "", "camera", "Applied saved native calibration (4 dots, older file without details)"},
      {"", R"({"c":[[0,0],[0,0],[0,0],[0,0]]})", "identity",
       "Ignoring unreadable corner file " + overlayPath(path).string()},
      {"", "[[0.1,0.2],[0.9,0.2],[0.9,0.8],[0.1,0.8]]", "manual",
       "Applied the saved hand-set 4-corner map for this project (rough: flat walls only, accuracy not measured)"},
  };
  for (const Case& c : cases) {
    fs::remove(calibPath(path));
    fs::remove(overlayPath(path));
    if (!c.calib.empty()) writeFile(calibPath(path), c.calib);
    if (!c.corners.empty()) writeFile(overlayPath(path), c.corners);
    p.map.mode = "identity";
    p.map.k1 = 0.1;
    p.map.manualSrc = {Point{0.5, 0.5}};
    const auto lines = open();
    EXPECT_EQ(p.map.mode, c.mode) << c.line;
    EXPECT_TRUE(logged(lines, c.line)) << c.line;
    if (c.mode == "camera" || c.calib == "[]") EXPECT_EQ(p.map.k1, 0) << c.line;
    if (c.mode == "manual") EXPECT_EQ(p.map.manualSrc[0], (Point{0, 0}));
  }
}

TEST_F(RestoreFixture, RefusedCalibrationFallsBackToLastGood) {
  calibFileV2 other = record(6);
  other.CamID = "usb-b";
  writeFile(calibPath(path), bytesOf(other));
  calibFileV2 good = record(7, 0.6);
  good.At = 1600000000;
  writeFile(lastGoodPath(path), bytesOf(good));
  auto lines = open();
  EXPECT_TRUE(logged(lines, "This calibration was measured with a different camera (the device id differs - another "
                            "unit or a different USB port) - it is not safe to reuse. Calibration needed: run Auto "
                            "calibrate."));
  EXPECT_EQ(p.map.pairs->size(), 7u);
  EXPECT_EQ(note, format("Loaded your last verified-good calibration (measured %s) - its wall alignment now is "
                         "UNVERIFIED. Run Calibrate or Check when you're ready. (the newer saved map was measured "
                         "with a different camera (the device id differs - another unit or a different USB port); the "
                         "newer map is still saved on disk.)",
                         calibDateText(good.At)));
  EXPECT_EQ(readFile(calibPath(path)), bytesOf(other));  // never changed by the fallback

  // Another projector size refuses the newest file and the copy alike; the project keeps its own map.
  p = Project{};
  p.map.mode = "identity";
  p.map.projRes = {1280, 800};
  other.CamID = "usb-a";
  writeFile(calibPath(path), bytesOf(other));
  lines = open();
  EXPECT_EQ(p.map.mode, "identity");
  EXPECT_TRUE(logged(lines, "The last verified-good calibration was measured at 1920x1080 but the projector is now "
                            "1280x800 too - it cannot be restored on this rig. Calibration needed: run Auto calibrate."));
  // A copy with 5 pairs is unusable.
  writeFile(lastGoodPath(path), bytesOf(record(5)));
  lines = open();
  EXPECT_TRUE(logged(lines, "NOTE: the last verified-good calibration copy is unusable and cannot be restored (the "
                            "newer saved map stays). Run Auto calibrate to make a fresh one."));
}

TEST_F(RestoreFixture, MeasuredWorseBoundaryAndFlags) {
  struct Case {
    double live, copy;
    bool badCal;
    std::string note;  // "" none
  };
  const calibFileV2 copy = record(6, 1.0);
  const std::string tail = " A verified-good copy from " + calibDateText(copy.At) + " is retained on disk.";
  const Case cases[] = {
      {1.05, 1.0, false, ""},
      {1.06, 1.0, false,
       "Your newest saved calibration is active. It measured worse on the wall (holdout 1.1 px vs 1.0 px)." + tail},
      {0.5, 1.0, true, "Your newest saved calibration is active. It is flagged BAD (dots drifted)." + tail},
  };
  for (const Case& c : cases) {
    note.clear();
    p.map.badCal = c.badCal;
    p.map.badWhy = "dots drifted";
    writeFile(calibPath(path), bytesOf(record(6, c.live)));
    writeFile(lastGoodPath(path), bytesOf(copy));
    open();
    EXPECT_EQ(note, c.note) << c.live;
  }
  // A copy identical to the live file never makes a note, even for a flagged map.
  writeFile(lastGoodPath(path), bytesOf(record(6, 0.5)));
  writeFile(calibPath(path), bytesOf(record(6, 0.5)));
  note.clear();
  open();
  EXPECT_TRUE(note.empty());
  // A flagged project without a copy gets the note without the tail.
  fs::remove(lastGoodPath(path));
  open();
  EXPECT_EQ(note, "Your newest saved calibration is active. It is flagged BAD (dots drifted).");
}

TEST_F(RestoreFixture, CarriedCalibration) {
  // Four pairs pass the reader but not the carry.
  writeFile(carryPath(path), bytesOf(record(4)));
  writeFile(carryScanPath(path), R"({"projw":1920,"projh":1080})");
  auto lines = open();
  EXPECT_TRUE(logged(lines, "The carried calibration from the previous map was refused: it has too few dots to trust. "
                            "Calibration needed: run Auto align."));
  EXPECT_FALSE(fs::exists(carryPath(path)));
  EXPECT_FALSE(fs::exists(carryScanPath(path)));
  EXPECT_EQ(asked, 0);

  // Confirmed: installed in the same call, the copy made, the freshness check started, the scan attached.
  calibFileV2 carried = record(8, 2.0);
  writeFile(carryPath(path), bytesOf(carried));
  writeFile(carryScanPath(path), R"({"projw":1920,"projh":1080,"verifn":9,"verifcam":"Cam A"})");
  lines = open();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(logged(lines, "Carried calibration confirmed - applying it now."));
  EXPECT_EQ(readFile(calibPath(path)), bytesOf(carried));
  EXPECT_EQ(readFile(lastGoodPath(path)), bytesOf(carried));
  EXPECT_EQ(fresh, 1);
  ASSERT_TRUE(p.scan);
  EXPECT_EQ(p.scan->verifn, 0);
  EXPECT_EQ(p.scan->verifcam, "");
  EXPECT_EQ(p.map.pairs->size(), 8u);
  EXPECT_TRUE(note.empty());
  EXPECT_FALSE(fs::exists(carryPath(path)));

  // Declined: both files go, the saved calibration is applied as usual.
  answer = false;
  writeFile(carryPath(path), bytesOf(record(6)));
  lines = open();
  EXPECT_TRUE(logged(lines, "Carried calibration declined - run Auto align on this map when you're ready."));
  EXPECT_FALSE(fs::exists(carryPath(path)));
}

TEST_F(RestoreFixture, BusyCalibrationStateLeavesEverythingParked) {
  writeFile(carryPath(path), bytesOf(record(6)));
  writeFile(calibPath(path), bytesOf(record(6)));
  std::lock_guard busy(mappingLock());
  auto lines = open();
  EXPECT_TRUE(logged(lines, "Project load: another calibration change is in progress - the carried calibration stays "
                            "parked; open the project again in a moment to apply it."));
  EXPECT_TRUE(fs::exists(carryPath(path)));
  EXPECT_EQ(p.map.mode, "identity");
  answer = false;
  lines = open();
  EXPECT_TRUE(logged(lines, "Project load: another calibration change is in progress - the saved calibration was NOT "
                            "applied this time; open the project again in a moment."));
}

TEST_F(RestoreFixture, WritingTheCarryFile) {
  const fs::path prev = dir / "old.json";
  Project old;
  old.scan = ScanRef{};
  old.scan->projw = 1920;
  old.scan->projh = 1080;
  ASSERT_TRUE(old.save(prev));
  const std::string bytes = bytesOf(record(6));
  writeFile(calibPath(prev), bytes);
  EXPECT_FALSE(writeCarryFile(prev, prev, "Cam A", "usb-a", {}, 1280, 720, 0, 0));  // the open project itself
  // Another camera resolution: refused with its reason, nothing written.
  EXPECT_FALSE(writeCarryFile(prev, path, "Cam A", "usb-a", {}, 640, 480, 0, 0));
  EXPECT_TRUE(logged(takeLogLines(), "The previous map's calibration was measured at camera resolution 1280x720, now "
                                     "640x480 - calibration needed: run Auto align."));
  EXPECT_FALSE(fs::exists(carryPath(path)));
  ASSERT_TRUE(writeCarryFile(prev, path, "3: Cam A", "usb-a", {}, 1280, 720, 0, 0));
  EXPECT_EQ(readFile(carryPath(path)), bytes);
  EXPECT_NE(readFile(carryScanPath(path)).find("\"projw\":1920"), std::string::npos);
  EXPECT_TRUE(takeLogLines().back().starts_with("Carried your calibration and the wall scan from the previous map"));
  // The next open of the new project asks for it.
  open();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(readFile(calibPath(path)), bytes);
}

TEST(CalibRefuseWhy, FirstMatchWins) {
  CalibRig rig;
  rig.camera = "2: Cam B";
  rig.activeID = "usb-new";
  rig.aliases = {{"usb-old", "usb-new"}};
  rig.liveFrame = [] { return Size2{640, 480}; };
  struct Case {
    std::string cam, id;
    Size2 proj, camres;
    std::string want;
  };
  const Case cases[] = {
      {"Cam B", "usb-x", {1920, 1080}, {640, 480},
       "was measured with a different camera (the device id differs - another unit or a different USB port)"},
      {"Cam A", "", {1920, 1080}, {640, 480}, "was measured with a different camera (\"Cam A\", now \"Cam B\")"},
      {"Cam A", "usb-old", {1920, 1080}, {640, 480}, ""},  // an accepted identity outweighs the name
      {"Cam B", "", {1280, 720}, {640, 480}, "was measured at 1280x720 but the projector is now 1920x1080"},
      {"Cam B", "", {0, 0}, {1280, 720}, "was measured at camera resolution 1280x720, now 640x480"},
      {"", "", {1920, 1080}, {0, 0}, ""},
  };
  for (const Case& c : cases) {
    calibFileV2 f;
    f.Cam = c.cam;
    f.CamID = c.id;
    f.ProjRes = c.proj;
    f.CamRes = c.camres;
    EXPECT_EQ(calibRefuseWhy(&f, rig, 1920, 1080), c.want) << c.cam << c.id;
  }
  EXPECT_EQ(calibRefuseWhy(nullptr, rig, 1920, 1080), "");
}

TEST(CarryDecision, RulesAndAnnouncement) {
  calibFileV2 f = record(6);
  const std::map<std::string, std::string> aliases = {{"usb-a", "usb-b"}};
  EXPECT_FALSE(decideCarry(6, true, &f, "Cam A", "usb-a", {}, 1280, 720, 0, 0).yes);
  EXPECT_EQ(decideCarry(0, false, &f, "Cam A", "usb-a", {}, 1280, 720, 0, 0).message, "");
  EXPECT_TRUE(decideCarry(6, false, nullptr, "x", "y", {}, 1, 1, 1, 1).yes);
  // Same name under another prefix; a changed name with an accepted identity; no projector size given.
  EXPECT_TRUE(decideCarry(6, false, &f, "7: Cam A", "usb-a", {}, 1280, 720, 0, 0).yes);
  EXPECT_TRUE(decideCarry(6, false, &f, "Cam Z", "usb-b", aliases, 1280, 720, 0, 0).yes);
  EXPECT_EQ(decideCarry(6, false, &f, "Cam A", "usb-z", {}, 1280, 720, 0, 0).message,
            "The previous map's calibration was measured with a different camera (the device id differs - another "
            "unit or a different USB port) - calibration needed: run Auto align.");
  EXPECT_FALSE(decideCarry(6, false, &f, "Cam A", "usb-a", {}, 640, 480, 0, 0).yes);
  f.Cam.clear();
  f.HoldN = 0;
  EXPECT_EQ(carryWhy(&f, false),
            "Carried your calibration from the previous map as a candidate, measured " + calibDateText(f.At) +
                " (saved before camera tracking) - confirm it when the map loads. Same-name hardware is not proof the "
                "rig is unchanged; if you moved anything, run Auto align instead.");
}

}  // namespace
}  // namespace lw
