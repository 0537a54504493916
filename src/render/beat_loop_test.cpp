#include "render/beat_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "effects/core/audio_reactive.h"
#include "media/video/video_source.h"
#include "platform/process.h"
#include "project/copy_pictures.h"
#include "render/renderer.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

TEST(BeatLoop, Names) {
  struct {
    const char* name;
    bool beat;
  } cases[] = {{"immerground-a.mp4", true},  {"content/immerground-a.mp4", true}, {"x\\immerground-a.mp4", true},
               {"immerground-", false},      {"Immerground-a.mp4", false},        {"my-immerground-a.mp4", false},
               {"immerground-/b.mp4", false}};
  for (const auto& c : cases) EXPECT_EQ(isBeatLoopName(c.name), c.beat) << c.name;
}

TEST(BeatLoop, ClockSteps) {
  struct Case {
    double bpm;
    std::vector<double> times;
    double pos;
  } cases[] = {
      {0, {0}, 0},                           // the first frame is at position 0
      {0, {0, 0.25, 0.5, 0.75, 1.0}, 1.0},   // no tempo: two beats a second, real time
      {240, {0, 0.25, 0.5}, 0.5},            // out of range: 120
      {60, {0, 0.25, 0.5}, 0.25},            // half speed
      {200, {0, 0.25, 0.5}, 0.5 * 5 / 3},    // 5/3 speed
      {120, {0, 2.0}, 0.25},                 // a 2 s pause counts 0.25 s
      {120, {5, 5.25, 1, 1.25}, 0.5},        // time going back does not move it
  };
  for (const Case& c : cases) {
    beatState s;
    double pos = -1;
    for (double t : c.times) pos = s.beatAdvance(t, c.bpm);
    EXPECT_NEAR(pos, c.pos, 1e-12) << c.bpm;
  }
  beatState s;
  double pos = 0;
  for (int i = 0; i <= 64; ++i) pos = s.beatAdvance(i * 0.25, 0);
  EXPECT_NEAR(pos, 0, 1e-9);  // 16 s of frames come back round
}

// A 16 s clip at 4 frames a second whose frame k is grey level 20 + 3k.
class BeatLoopVideo : public ::testing::Test {
 protected:
  testing::TempDir dir;
  void SetUp() override {
    if (findExecutable("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
    std::string raw;
    for (int k = 0; k < 64; ++k) raw += std::string(16 * 16, static_cast<char>(20 + 3 * k));
    testing::writeFile(dir / "frames.gray", raw);
    ProcessSpec spec;
    spec.argv = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", "16x16", "-r", "4", "-i",
                 (dir / "frames.gray").string(), "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p",
                 (dir / "content" / "immerground-count.mp4").string()};
    std::filesystem::create_directories(dir / "content");
    auto r = runProcess(spec, std::chrono::seconds(60));
    ASSERT_TRUE(r && r->ok()) << (r ? r->err : r.error().message());
  }
  void TearDown() override { audioBPMReset(); }
  // The frame number the loop shows at time t, once the decoder has caught up; -1 when it never does.
  static int shown(Renderer& r, double t, int want) {
    int k = -1;
    for (int i = 0; i < 200; ++i) {
      VideoFrame f = r.beatVideo("immerground-count.mp4", t);
      if (f) {
        k = static_cast<int>(std::lround((f.pic->at(8, 8)[0] - 20) / 3.0));
        if (k == want) return k;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return k;
  }
};

TEST_F(BeatLoopVideo, ShowsTheBeatPositionAndWrapsAtSixteenSeconds) {
  for (double bpm : {60.0, 120.0, 200.0}) {
    auto r = newRenderer(nullptr, dir / "content");
    const double speed = bpm / 120;  // loop seconds per second
    for (int step = 0; step <= 100; ++step) {
      const double t = step * 0.2;
      publishBPM(bpm);
      if (step % 9 != 0) {
        r->beatVideo("immerground-count.mp4", t);
        continue;
      }
      const double pos = std::fmod(t * speed, 16.0);
      const int want = static_cast<int>(std::floor(pos * 4 + 1e-9));
      EXPECT_EQ(shown(*r, t, want), want) << bpm << " BPM at " << t << " s";
    }
  }
}

TEST_F(BeatLoopVideo, AMissingLoopIsReportedOnceAndNotRetried) {
  auto r = newRenderer(nullptr, dir / "content");
  testing::takeLogLines();
  int opens = 0;
  r->openVideoFn = [&](const std::string& p) {
    ++opens;
    return openVideo(p);
  };
  EXPECT_FALSE(r->beatVideo("immerground-gone.mp4", 0));
  EXPECT_FALSE(r->beatVideo("immerground-gone.mp4", 0.1));
  auto lines = testing::takeLogLines();
  EXPECT_EQ(lines, std::vector<std::string>{
                       "Beat loop immerground-gone.mp4 is used by a scene but the file is not in your content folders "
                       "yet. Press Get all new content on the Content page. This message shows once per run."});
  testing::writeFile(dir / "content" / "immerground-bad.mp4", "not a video");
  EXPECT_FALSE(r->beatVideo("immerground-bad.mp4", 0));
  EXPECT_FALSE(r->beatVideo("immerground-bad.mp4", 0));
  EXPECT_EQ(opens, 1);
  lines = testing::takeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Beat loop immerground-bad.mp4: cannot play (", 0), 0u);
}

TEST_F(BeatLoopVideo, BrowserChoicesAndThumbnails) {
  testing::writeFile(dir / "content" / "party beat.webm", "v");
  testing::writeFile(dir / "shared" / "immerground-count.mp4", "dup");
  testing::writeFile(dir / "shared" / "immerground-z.MOV", "v");
  testing::writeFile(dir / "shared" / "notes.txt", "t");
  setSharedContentDir(dir / "shared");
  auto r = newRenderer(nullptr, dir / "content");
  auto ids = [&](const char* search) {
    std::vector<std::string> out;
    for (const fxInfo& f : r->fxVideoChoices(search)) out.push_back(f.id);
    return out;
  };
  EXPECT_EQ(ids("video"), (std::vector<std::string>{"video:immerground-count.mp4", "video:party beat.webm",
                                                    "video:immerground-z.MOV"}));
  EXPECT_EQ(ids("beat"), ids("video"));
  EXPECT_EQ(ids("Loop MP4"), std::vector<std::string>{"video:immerground-count.mp4"});
  EXPECT_EQ(r->fxVideoChoices("party")[0].name, "Video: party beat.webm");
  EXPECT_EQ(r->fxVideoChoices("count")[0].name, "Beat loop (plays in time with the music): immerground-count.mp4");
  setSharedContentDir("");
  // The thumbnail is the frame at 8 s (frame 32), scaled by nearest neighbour.
  auto thumb = r->vidThumb("immerground-count.mp4", 160, 90);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->W, 160);
  EXPECT_NEAR(thumb->Pix[2], 20 + 3 * 32, 2);
  EXPECT_EQ(thumb->Pix[3], 255);
  EXPECT_FALSE(r->vidThumb("none.mp4", 160, 90));
}

}  // namespace
}  // namespace lw
