#include "calibration/calib_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/data_dir.h"
#include "calibration/side_files.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::string pairsJSON(int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) {
    if (i) s += ",";
    s += "{\"c\":[0." + std::to_string(i + 1) + ",0.2],\"p\":[0.3,0." + std::to_string(i + 1) + "]}";
  }
  return s + "]";
}

TEST(CalibFile, ReaderRules) {
  struct Case {
    std::string text;
    std::string err;  // empty: read; a prefix of the error text otherwise
    std::size_t pairs;
    bool blank, record;
  };
  const std::string p4 = pairsJSON(4), p3 = pairsJSON(3);
  const Case cases[] = {
      {"[]", "", 0, true, false},
      {"null", "", 0, true, false},
      {"{}", "calibration file is not readable: json: cannot unmarshal object", 0, false, false},
      {"", "calibration file is not readable: ", 0, false, false},
      {pairsJSON(1), "calibration file has 1 dots, needs at least 4", 0, false, false},
      {p3, "calibration file has 3 dots, needs at least 4", 0, false, false},
      {p4, "", 4, false, false},
      {"{\"version\":2,\"kind\":\"pairs\",\"pairs\":" + p4 + "}", "", 4, false, true},
      {"{\"version\":2,\"kind\":\"pairs\",\"pairs\":" + p3 + "}", "calibration file has 3 dots, needs at least 4", 0,
       false, false},
      {"{\"version\":1,\"pairs\":" + p4 + "}", "", 4, false, true},
      {"{\"version\":2,\"kind\":\"blank\"}", "", 0, true, true},
      {"{\"version\":2,\"kind\":\"Blank\"}", "calibration file has 0 dots, needs at least 4", 0, false, false},
      {"{\"version\":3,\"analytic\":{\"File\":\"a\"},\"pairs\":" + p4 + "}", "", 4, false, true},
      {"{\"version\":3,\"pairs\":" + p4 + "}",
       "saved by a newer version of the app (calibration format 3 > 3) - update the app instead of reusing this file",
       0, false, false},
      {"{\"version\":4,\"analytic\":{\"File\":\"a\"},\"pairs\":" + p4 + "}",
       "saved by a newer version of the app (calibration format 4 > 3)", 0, false, false},
      {"{\"version\":5,\"kind\":\"blank\"}", "saved by a newer version of the app (calibration format 5 > 3)", 0, false,
       false},
      {"{\"version\":2,\"analytic\":{\"File\":\"a\"},\"pairs\":" + p4 + "}", "analytic calibration requires format3",
       0, false, false},
      {"{\"version\":2,\"kind\":\"blank\",\"analytic\":{}}", "analytic calibration requires format3", 0, false, false},
      // Version 0 sends the text to the bare-array form, where an object does not decode.
      {"{\"version\":0,\"pairs\":" + p4 + "}", "calibration file is not readable: ", 0, false, false},
  };
  for (const Case& c : cases) {
    const auto r = readCalibFile(c.text);
    if (!c.err.empty()) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error().message().rfind(c.err, 0), 0u) << c.text << " -> " << r.error().message();
      continue;
    }
    ASSERT_TRUE(r) << c.text << " -> " << r.error().message();
    EXPECT_EQ(r->pairs.size(), c.pairs) << c.text;
    EXPECT_EQ(r->blank, c.blank) << c.text;
    EXPECT_EQ(r->record.has_value(), c.record) << c.text;
  }
}

TEST(CalibFile, WriterKeyOrderAndRoundTrip) {
  calibFileV2 f = newCalibRecord("1.2.3", 1700000000);
  f.ProjRes = {1920, 1080};
  f.Pairs = {{{0.1, 0.2}, {0.3, 0.4}}};
  f.KAspect = 1.7777;  // no terms: left out
  auto bare = encodeCalibFile(f);
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare,
            "{\"version\":2,\"kind\":\"pairs\",\"pairs\":[{\"c\":[0.1,0.2],\"p\":[0.3,0.4]}],\"projres\":[1920,1080],"
            "\"app\":\"1.2.3\",\"at\":1700000000,\"camres\":[0,0]}");

  f.Analytic = AnalyticRef{"f", "d", "s"};
  f.Version = 3;
  f.RMS = 0.5;
  f.HoldRMS = 0.7;
  f.HoldN = 6;
  f.K1 = -0.05;
  f.Cam = "Cam A";
  f.CamRes = {1280, 720};
  f.CamID = "usb-1";
  f.Pose = Base64Bytes{std::string(256, '\x7f')};
  f.Local = true;
  f.Warp = true;
  f.WarpSigma = 0.2;
  f.WarpLam = 0.001;
  f.Sigma = 0.15;
  f.Missed = {{0.5, 0.5}};
  for (int i = 0; i < 3; ++i) f.Pairs.push_back(f.Pairs[0]);
  auto full = encodeCalibFile(f);
  ASSERT_TRUE(full);
  std::vector<std::size_t> at;
  for (const char* k : {"analytic", "version", "kind", "pairs", "projres", "app", "at", "rms", "holdrms", "holdn", "k1",
                        "kAspect", "cam", "camres", "camid", "pose", "local", "warp", "warpSigma", "warpLam", "sigma",
                        "missed"}) {
    at.push_back(full->find("\"" + std::string(k) + "\":"));
    ASSERT_NE(at.back(), std::string::npos) << k;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_EQ(full->find("\"k2\""), std::string::npos);
  auto back = readCalibFile(*full);
  ASSERT_TRUE(back) << back.error().message();
  ASSERT_TRUE(back->record);
  EXPECT_EQ(back->record->Pose, f.Pose);
  ASSERT_NE(poseForCheck(*back->record), nullptr);
  EXPECT_EQ(*encodeCalibFile(*back->record), *full);
  // A pose of another length is read but not used by the pose check.
  f.Pose = Base64Bytes{"abc"};
  EXPECT_EQ(poseForCheck(*readCalibFile(*encodeCalibFile(f))->record), nullptr);
}

TEST(SideFiles, PathsAndKeys) {
  testing::TempDir dir;
  setDataDirForTest(dir.path());
  const fs::path maps = dir.path() / "native-maps";
  EXPECT_EQ(calibPath("/a/room.json"), calibPath("/b/c/room.json"));
  EXPECT_EQ(calibPath("/a/porch.json"), maps / "porch.calib.json");
  EXPECT_EQ(calibPath("room.old.json"), maps / "room.old.calib.json");
  EXPECT_EQ(surfCalPath("x/stage.final.json"), maps / "stage.final.surfcal.json");
  EXPECT_EQ(carryScanPath("stage"), maps / "stage.carry-scan.json");
  EXPECT_EQ(lastGoodStatePath("/p/Living Room.json"), maps / "Living Room.calib.json.lastgood.state");
  const std::vector<fs::path> set = calibrationStateFiles("/p/r.json");
  ASSERT_EQ(set.size(), 5u);
  std::vector<std::string> keys;
  for (const fs::path& f : set) keys.push_back(setupSnapKey("/elsewhere/r.json", f));
  EXPECT_EQ(keys, (std::vector<std::string>{".corners.json", ".surfcal.json", ".surfcal-stats.json",
                                            ".surfcal-candidates.json", ".calib.json"}));
  EXPECT_EQ(setupSnapKey("/p/Living Room.json", "/q/Living Room.calib.json"), ".calib.json");
  setDataDirForTest({});
}

TEST(SideFiles, RestoreFile) {
  testing::TempDir dir;
  const fs::path f = dir / "a.json";
  // Did not exist and still does not: success, nothing made.
  EXPECT_TRUE(restoreFile(f, "x", false));
  EXPECT_FALSE(fs::exists(f));
  // Existed, deleted meanwhile: written back.
  EXPECT_TRUE(restoreFile(f, "saved", true));
  EXPECT_EQ(testing::readFile(f), "saved");
  // Did not exist: removed again.
  EXPECT_TRUE(restoreFile(f, "", false));
  EXPECT_FALSE(fs::exists(f));
  // A folder in the way cannot be removed as a file.
  fs::create_directories(dir / "busy" / "inner");
  EXPECT_FALSE(restoreFile(dir / "busy", "", false));
}

TEST(SideFiles, SurfaceCalibrationFile) {
  struct Case {
    std::string text;
    bool ok, record;
    std::size_t surfaces;
  };
  const Case cases[] = {
      {"{\"version\":1,\"camres\":[640,360],\"projres\":[960,540]}", true, true, 0},
      {"{\"version\":1,\"surfaces\":null}", true, true, 0},
      {"{\"s1\":[{\"c\":[0.1,0.2],\"p\":[0.3,0.4]}]}", true, false, 1},
      {"{\"version\":0,\"surfaces\":{}}", false, false, 0},
      {"[1]", false, false, 0},
  };
  for (const Case& c : cases) {
    const auto r = parseSurfCal(c.text);
    ASSERT_EQ(r.has_value(), c.ok) << c.text;
    if (!r) continue;
    EXPECT_EQ(r->record.has_value(), c.record) << c.text;
    EXPECT_EQ(r->surfaces.size(), c.surfaces) << c.text;
  }
  surfCalFile f;
  f.Version = 1;
  f.CamRes = {640, 360};
  f.Surfaces["b"] = {{{0.1, 0.2}, {0.3, 0.4}}};
  EXPECT_EQ(*encodeSurfCal(f), "{\"version\":1,\"camres\":[640,360],\"projres\":[0,0],\"surfaces\":{\"b\":[{\"c\":"
                               "[0.1,0.2],\"p\":[0.3,0.4]}]}}");
}

}  // namespace
}  // namespace lw
