#include "app/calibration_wiring.h"

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/data_dir.h"
#include "calibration/side_files.h"
#include "project/project_discovery.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

calibFileV2 calib(double shift) {
  calibFileV2 f = newCalibRecord("test", 1700000000);
  for (int i = 0; i < 9; ++i) {
    const double x = 0.1 + 0.4 * (i % 3), y = 0.1 + 0.4 * (i / 3);
    f.Pairs.push_back(Pair{{x, y}, {0.9 * x + shift, 0.95 * y}});
  }
  f.ProjRes = {1920, 1080};
  return f;
}

TEST(CalibrationWiring, ProjectOpenRestoresAndRevertGoesBack) {
  testing::TempDir dir;
  setDataDirForTest(dir / "data");
  App a;
  a.dataDir = dir / "data";
  SettingsStore store(a.dataDir);
  a.settingsOverride = &store;
  registerCalibrationServices(a);
  const fs::path path = dir / "cand" / "room.json";
  Project p;
  p.map.mode = "identity";
  p.map.projRes = {1920, 1080};
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(p.save(path));
  writeFile(calibPath(path), *encodeCalibFile(calib(0.05)));
  a.projs = {projEntry{"room", path, dir / "cand" / "content"}};
  testing::takeLogLines();
  a.loadProjectIdx(0);
  ASSERT_TRUE(a.pl.load());
  EXPECT_EQ(a.pl.load()->P->map.mode, "camera");
  EXPECT_EQ(a.pl.load()->P->map.pairs->size(), 9u);
  EXPECT_FALSE(lastGoodExists(a));

  writeFile(lastGoodPath(path), *encodeCalibFile(calib(0.02)));
  EXPECT_TRUE(lastGoodExists(a));
  startRevertLastGood(a).wait();
  EXPECT_EQ(readFile(calibPath(path)), *encodeCalibFile(calib(0.02)));
  EXPECT_EQ(a.pl.load()->P->map.pairs->front().p[0], calib(0.02).Pairs.front().p[0]);
  a.pl.store(nullptr);
  setDataDirForTest({});
}

}  // namespace
}  // namespace lw
