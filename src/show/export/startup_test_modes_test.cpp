#include "show/export/startup_test_modes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/data_dir.h"
#include "platform/process.h"
#include "render/player.h"
#include "testing/export_support.h"
#include "show/export/mp4_encoder.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The export test in process: two 1 s scenes played once at 5 fps end after 11 frames (the last one the
// blacked-out end of the pass), well before the limit of 30.
TEST(ExportTestMode, WritesTheSyntheticShowAsH264) {
  testing::LogCapture log;
  testing::TempDir dir;
  EXPECT_EQ(exportBootTest(dir / "out", dir / "content"), kExportTestOK) << log.text();
  const fs::path mp4 = dir / "out" / "export-test.mp4";
  EXPECT_NE(log.text().find("TEST ONLY export: OK - 11 frames -> " + mp4.string() + " ("), std::string::npos)
      << log.text();
  const auto p = testing::probeVideo(mp4);
  EXPECT_EQ(p.at("codec_name"), "h264");
  EXPECT_EQ(p.at("profile"), "High");
  EXPECT_EQ(p.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(p.at("width"), "128");
  EXPECT_EQ(p.at("height"), "72");
  EXPECT_EQ(p.at("nb_read_frames"), "11");
  EXPECT_EQ(fs::status(dir / "out").permissions() & fs::perms::all, fs::perms(0755));
}

TEST(ExportTestMode, SetupFailuresEndWithCode2) {
  testing::TempDir dir;
  testing::writeFile(dir / "file", "x");
  {
    testing::LogCapture log;
    EXPECT_EQ(exportBootTest(dir / "file" / "out", dir / "content"), kExportTestSetup);
    EXPECT_NE(log.text().find("TEST ONLY export: output dir: "), std::string::npos) << log.text();
  }
  {
    testing::LogCapture log;
    const fs::path bad = testing::fakeFFmpeg(dir.path(), "echo 'broken build' >&2; exit 1");
    setenv("LW_FFMPEG", bad.c_str(), 1);
    forgetVerifiedFFmpegForTesting();
    EXPECT_EQ(exportBootTest(dir / "out", dir / "content"), kExportTestSetup);
    unsetenv("LW_FFMPEG");
    EXPECT_NE(log.text().find("TEST ONLY export: ffmpeg setup failed: ffmpeg check: ffmpeg encode: exit status 1: "
                              "broken build"),
              std::string::npos)
        << log.text();
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// The program itself, started with LW_EXPORT_TEST, ends with code 0 after writing the file.
TEST(ExportTestMode, ProgramRunEndsWithTheResultCode) {
  const fs::path exe = executableDir() / "lumaweave";
  if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built";
  testing::TempDir dir;
  auto child = ChildProcess::start({exe.string()}, {"LW_PLATFORM=headless", "LOCALAPPDATA=" + dir.path().string(),
                                                    "LW_CTL_TEST_PORT=0", "LW_EXPORT_TEST=" + (dir / "out").string()});
  ASSERT_TRUE(child);
  const std::optional<int> code = (*child)->wait(120s);
  ASSERT_TRUE(code) << (*child)->output();
  EXPECT_EQ(*code, 0) << (*child)->output();
  EXPECT_EQ(testing::probeVideo(dir / "out" / "export-test.mp4").at("nb_read_frames"), "11");
  const std::string logText = testing::readFile(dir / "Lumaweave" / "lumaweave-native.log");
  const auto loop = logText.find("Startup: background jobs running, entering the message loop.");
  const auto ok = logText.find("TEST ONLY export: OK - 11 frames");
  EXPECT_NE(loop, std::string::npos) << logText;
  EXPECT_NE(ok, std::string::npos) << logText;
  EXPECT_LT(loop, ok);
}

TEST(ExportTestMode, SeedDemoSurfaceGivesTheLivePlayerTheOneWallShow) {
  testing::LogCapture log;
  auto live = newPlayer(nullptr, fs::path());
  seedDemoSurface(*live, "/tmp/content");
  {
    std::lock_guard lk(live->mu);
    ASSERT_TRUE(live->P);
    EXPECT_TRUE(live->Once);
    EXPECT_EQ(live->P->map.projRes, (Size2{640, 360}));
    ASSERT_EQ(live->P->surfaceCount(), 1u);
    EXPECT_EQ((*live->P->surfaces)[0].cls, "wall");
    EXPECT_EQ(live->R->ContentDir(), fs::path("/tmp/content"));
  }
  EXPECT_EQ(live->SceneNames(), (std::vector<std::string>{"demo embers (synthetic)", "demo fog (synthetic)"}));
  EXPECT_EQ(testing::countOf(log.text(), "TEST ONLY: seeded a one-wall 640x360 demo project (LW_SEED_DEMO_SURFACE)"),
            1);
}

}  // namespace
}  // namespace lw
