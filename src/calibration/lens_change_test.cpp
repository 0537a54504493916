#include "calibration/lens_change.h"

#include <gtest/gtest.h>

#include "base/data_dir.h"
#include "calibration/calib_file.h"
#include "calibration/side_files.h"
#include "mapping/lens_model.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::logged;
using testing::readFile;
using testing::takeLogLines;
using testing::writeFile;

std::vector<Pair> pairs(int n) {
  std::vector<Pair> out;
  for (int i = 0; i < n; ++i) out.push_back(Pair{{0.1 + 0.08 * i, 0.2 + 0.05 * i}, {0.3 + 0.05 * i, 0.1 + 0.07 * i}});
  return out;
}

struct LensChangeFixture : ::testing::Test {
  testing::TempDir dir;
  fs::path path = "/p/room.json";
  Project p;
  void SetUp() override {
    setDataDirForTest(dir.path());
    fs::create_directories(dir.path() / "native-maps");
    p.map.mode = "camera";
    p.map.projRes = {1920, 1080};
    p.map.pairs = pairs(6);
    takeLogLines();
  }
  void TearDown() override { setDataDirForTest({}); }
  std::vector<std::string> change(double k1, double k2, std::optional<double> aspect) {
    kRetargetMapAndFileLocked(p, nullptr, path, LensChange{k1, k2, aspect, "9.9", 1700000000});
    return takeLogLines();
  }
};

TEST_F(LensChangeFixture, MapAndFileReachTheNewConventionEachFromItsOwn) {
  // The map holds terms (0.1, 0, 1.7778); the file is plain.
  p.map.k1 = 0.1;
  p.map.kAspect = 1.7778;
  const std::vector<Pair> raw = pairs(6);
  p.map.pairs = kRetargetPairsA(raw, {}, {0.1, 0, 1.7778});
  calibFileV2 f = newCalibRecord("1.0", 1600000000);
  f.Pairs = raw;
  f.Cam = "Cam A";
  const std::string old = *encodeCalibFile(f);
  writeFile(calibPath(path), old);
  const auto lines = change(0.05, 0, 1.7778);
  const auto back = readCalibFile(readFile(calibPath(path)));
  ASSERT_TRUE(back);
  const std::vector<Pair> want = kRetargetPairsA(raw, {}, {0.05, 0, 1.7778});
  for (std::size_t i = 0; i < raw.size(); ++i) {
    EXPECT_NEAR((*p.map.pairs)[i].c[0], want[i].c[0], 1e-10);
    EXPECT_NEAR(back->pairs[i].c[0], want[i].c[0], 1e-10);
    EXPECT_EQ((*p.map.pairs)[i].p, raw[i].p);
  }
  EXPECT_EQ(back->record->K1, 0.05);
  EXPECT_EQ(back->record->KAspect, 1.7778);
  EXPECT_EQ(back->record->Cam, "Cam A");  // every other field as read
  EXPECT_EQ(readFile(calibPath(path).string() + ".prev"), old);
  EXPECT_TRUE(logged(lines, "Lens convention change: map and saved calibration agree (k1 0.05, k2 0)."));

  // Back to no terms with an aspect given: the aspect is not kept, points return to raw.
  change(0, 0, 1.5);
  EXPECT_EQ(p.map.kAspect, 0);
  EXPECT_NEAR((*p.map.pairs)[3].c[0], raw[3].c[0], 1e-10);
  EXPECT_EQ(readCalibFile(readFile(calibPath(path)))->record->KAspect, 0);
}

TEST_F(LensChangeFixture, FilesThatCannotBeReencoded) {
  // No file: only the map changes, nothing is written or logged.
  auto lines = change(0.05, 0, 1.5);
  EXPECT_EQ(p.map.k1, 0.05);
  EXPECT_FALSE(fs::exists(calibPath(path)));
  EXPECT_TRUE(lines.empty());
  // Three pairs: the reader's reason, the file untouched.
  writeFile(calibPath(path), R"([{"c":[0,0],"p":[0,0]},{"c":[1,0],"p":[1,0]},{"c":[1,1],"p":[1,1]}])");
  lines = change(0.02, 0, 1.5);
  EXPECT_TRUE(logged(lines, "NOTE: the saved calibration could not be re-encoded (calibration file has 3 dots, needs "
                            "at least 4) - the lens convention change applies to the running map only."));
  EXPECT_FALSE(fs::exists(calibPath(path).string() + ".prev"));
  // A cleared file has no reader error to show.
  writeFile(calibPath(path), "[]");
  lines = change(0.02, 0, 1.5);
  EXPECT_TRUE(logged(lines, "NOTE: the saved calibration could not be re-encoded (<nil>) - the lens convention change "
                            "applies to the running map only."));
  // A bare list of 4 pairs becomes a version 2 record with the new terms.
  writeFile(calibPath(path), R"([{"c":[0.1,0.1],"p":[0,0]},{"c":[0.9,0.1],"p":[1,0]},{"c":[0.9,0.9],"p":[1,1]},)"
                             R"({"c":[0.1,0.9],"p":[0,1]}])");
  change(0.03, 0, 1.5);
  const auto rec = readCalibFile(readFile(calibPath(path)));
  ASSERT_TRUE(rec && rec->record);
  EXPECT_EQ(rec->record->Version, 2);
  EXPECT_EQ(rec->record->Kind, "pairs");
  EXPECT_EQ(rec->record->ProjRes, (Size2{1920, 1080}));
  EXPECT_EQ(rec->record->K1, 0.03);
  // A failed write is reported, and no agreement is claimed.
  fs::remove(calibPath(path).string() + ".prev");
  fs::create_directories(calibPath(path).string() + ".prev/x");
  lines = change(0.04, 0, 1.5);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Lens convention change: could not keep the previous calibration as ")) << lines[0];
}

}  // namespace
}  // namespace lw
