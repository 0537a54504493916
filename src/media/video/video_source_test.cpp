#include "media/video/video_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/clock.h"
#include "platform/process.h"
#include "media/video/video_decoder.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::int64_t kFrameNs = 40'000'000;  // the clips run at 25 frames a second
constexpr int kFrames = 30;

// Clips made once for the suite: frame N is a flat grey of luma 16 + 7N, so its number reads back from
// any pixel.
class VideoSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!findExecutable("ffmpeg").empty()) dir_ = new testing::TempDir();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg is not installed";
  }
  // The path of a test clip, made on first use.
  static std::string clip(const char* name) {
    const fs::path p = *dir_ / name;
    if (fs::exists(p)) return p.string();
    const std::string grey = "geq=lum='16+7*N':cb=128:cr=128,format=yuv420p";
    std::string size = "320x240";
    int frames = kFrames;
    std::vector<std::string> codec;
    std::string source, vf = grey;
    const std::string n = name;
    if (n == "grey.webm") {
      codec = {"-c:v", "libvpx", "-b:v", "2M", "-g", "10", "-lag-in-frames", "0", "-threads", "1"};
    } else if (n == "grey.mp4") {
      codec = {"-c:v", "libx264", "-preset", "veryfast", "-g", "10", "-movflags", "+faststart"};
    } else if (n == "big.mp4") {
      size = "1920x1080", frames = 6, codec = {"-c:v", "libx264", "-preset", "ultrafast"};
    } else if (n == "busy.webm" || n == "busy.mp4") {  // moving detail: larger files for the damage tests
      source = "testsrc2=s=320x240:r=25", vf = "noise=alls=30:allf=t,format=yuv420p";
      codec = n == "busy.webm" ? std::vector<std::string>{"-c:v", "libvpx", "-b:v", "1M", "-g", "10", "-lag-in-frames", "0",
                                                          "-threads", "1", "-deadline", "realtime"}
                               : std::vector<std::string>{"-c:v", "libx264", "-preset", "veryfast", "-g", "10",
                                                          "-movflags", "+faststart"};
    } else {
      return p.string();  // made by the test itself
    }
    if (source.empty()) source = "color=c=black:s=" + size + ":r=25";
    ProcessSpec spec;
    spec.argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", std::to_string(frames), "-vf", vf};
    spec.argv.insert(spec.argv.end(), codec.begin(), codec.end());
    spec.argv.push_back(p.string());
    const auto r = runProcess(spec, std::chrono::seconds(60));
    EXPECT_TRUE(r && r->ok()) << "ffmpeg could not make " << name << ": " << (r ? r->err : r.error().message());
    return p.string();
  }
  static fs::path copyAs(const char* from, const char* to) {
    const fs::path p = *dir_ / to;
    fs::copy_file(clip(from), p, fs::copy_options::overwrite_existing);
    return p;
  }

  static inline testing::TempDir* dir_ = nullptr;
};

int frameNumber(const VideoFrame& f) {
  const RGBAPicture& p = *f.pic;
  const std::uint8_t* px = p.at(p.w / 2, p.h / 2);
  EXPECT_EQ(px[3], 255);
  return static_cast<int>(std::lround(px[0] * 219.0 / 255.0 / 7.0));
}

// Asks until the frame satisfies want (a frame far ahead of the decoder takes a few calls); the last
// answer either way.
VideoFrame askUntil(const std::function<VideoFrame()>& ask, const std::function<bool(const VideoFrame&)>& want) {
  VideoFrame f;
  for (int i = 0; i < 2500; ++i) {
    f = ask();
    if (f && want(f)) break;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return f;
}

TEST_F(VideoSourceTest, FrameAtStepsThroughFramesRewindsAndWraps) {
  for (const char* name : {"grey.webm", "grey.mp4"}) {
    SCOPED_TRACE(name);
    auto v = openVideo(clip(name));
    ASSERT_TRUE(v) << v.error().message();
    VidSrc& src = **v;
    const VideoFrame first = src.frameAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.serial, 1);
    EXPECT_EQ(first.pic->w, 320);
    EXPECT_EQ(first.pic->h, 240);
    EXPECT_EQ(frameNumber(first), 0);

    std::int64_t serial = first.serial;
    for (int i = 1; i < kFrames; ++i) {
      const std::int64_t pos = i * kFrameNs + 1'000'000;
      const VideoFrame f = askUntil([&] { return src.frameAt(pos); }, [&](const VideoFrame& g) {
        const int n = frameNumber(g);
        EXPECT_TRUE(n == i || n == i - 1) << "asked " << i << ", got " << n;
        return n == i;
      });
      ASSERT_EQ(frameNumber(f), i);
      EXPECT_EQ(f.serial, serial + 1);  // one conversion per new frame
      serial = f.serial;
    }
    // The same position again converts nothing.
    const VideoFrame again = src.frameAt((kFrames - 1) * kFrameNs + 1'000'000);
    EXPECT_EQ(again.serial, serial);
    // The first picture handed out was never rewritten while the source moved on.
    EXPECT_EQ(frameNumber(first), 0);
    EXPECT_NE(first.pic, again.pic);

    // Backwards: rewinds, then reaches the frame.
    const VideoFrame back = askUntil([&] { return src.frameAt(5 * kFrameNs + 1'000'000); },
                                     [](const VideoFrame& g) { return frameNumber(g) == 5; });
    EXPECT_EQ(frameNumber(back), 5);
    // Past the end: once the decoder has reached it, the player wraps to the first frame.
    const VideoFrame wrapped = askUntil([&] { return src.frameAt(60'000'000'000); },
                                        [](const VideoFrame& g) { return frameNumber(g) == 0; });
    EXPECT_EQ(frameNumber(wrapped), 0);
    EXPECT_GT(wrapped.serial, back.serial);
  }
}

TEST_F(VideoSourceTest, FrameFollowsItsOwnClockAndLoops) {
  FakeClock clock;
  auto v = openVideo(clip("grey.webm"), clock);
  ASSERT_TRUE(v) << v.error().message();
  VidSrc& src = **v;
  EXPECT_EQ(frameNumber(src.frame()), 0);
  clock.advance(std::chrono::nanoseconds(3 * kFrameNs + 1'000'000));
  EXPECT_EQ(frameNumber(askUntil([&] { return src.frame(); }, [](const VideoFrame& g) { return frameNumber(g) == 3; })), 3);
  // The clock does not move: neither does the picture.
  const VideoFrame still = src.frame();
  EXPECT_EQ(src.frame().serial, still.serial);
  // Past the end the clip starts again and so does its clock.
  clock.advance(std::chrono::seconds(2));
  const VideoFrame top = askUntil([&] { return src.frame(); }, [](const VideoFrame& g) { return frameNumber(g) == 0; });
  EXPECT_EQ(frameNumber(top), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(src.frame().serial, top.serial);
  clock.advance(std::chrono::nanoseconds(2 * kFrameNs + 1'000'000));
  EXPECT_EQ(frameNumber(askUntil([&] { return src.frame(); }, [](const VideoFrame& g) { return frameNumber(g) == 2; })), 2);
}

TEST_F(VideoSourceTest, LargeClipConvertsAtHalfSize) {
  auto v = openVideo(clip("big.mp4"));
  ASSERT_TRUE(v) << v.error().message();
  const VideoFrame f = (*v)->frameAt(0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f.pic->w, 960);
  EXPECT_EQ(f.pic->h, 540);
  EXPECT_EQ(frameNumber(f), 0);
  const VideoFrame g = askUntil([&] { return (*v)->frameAt(3 * kFrameNs + 1'000'000); },
                                [](const VideoFrame& x) { return frameNumber(x) == 3; });
  EXPECT_EQ(frameNumber(g), 3);

  auto pl = VideoPlayer::open(clip("grey.mp4"), realClock());
  ASSERT_TRUE(pl);
  EXPECT_DOUBLE_EQ((*pl)->frameRate(), 25.0);
  EXPECT_NEAR(static_cast<double>((*pl)->durationNs()), 1.2e9, 0.05e9);
}

TEST_F(VideoSourceTest, NamesChooseTheContainer) {
  struct Case {
    const char* name;
    bool video;
  } names[] = {{"a.webm", true}, {"CLIP.MOV", true}, {"loop.m4v", true}, {"x.Mp4", true}, {"clip.mkv", false},
               {"mp4", false},   {"a.mp4.txt", false}, {"", false},     {"dir.webm/x", false}};
  for (const auto& c : names) EXPECT_EQ(isVideoName(c.name), c.video) << c.name;

  for (const char* name : {"CLIP.MOV", "loop.m4v"}) {
    auto v = openVideo(copyAs("grey.mp4", name).string());
    ASSERT_TRUE(v) << name << ": " << v.error().message();
    EXPECT_EQ(frameNumber((*v)->frameAt(0)), 0);
  }
  // The name picks the container: an MP4 named .webm and a WebM named .mp4 do not open.
  EXPECT_FALSE(openVideo(copyAs("grey.mp4", "wrong.webm").string()));
  EXPECT_FALSE(openVideo(copyAs("grey.webm", "wrong.mp4").string()));
}

TEST_F(VideoSourceTest, UnreadableFilesGiveErrors) {
  testing::LogCapture cap;
  const fs::path big = clip("big.mp4");
  const auto bytes = testing::readFile(big);
  testing::writeFile(*dir_ / "empty.mp4", "");
  testing::writeFile(*dir_ / "noise.webm", std::string(5000, '\x5a'));
  testing::writeFile(*dir_ / "noise.mp4", std::string(5000, '\x5a'));
  testing::writeFile(*dir_ / "cut.mp4", bytes.substr(0, bytes.size() / 2));  // its index is at the end
  fs::create_directories(*dir_ / "folder.mp4");
  ProcessSpec fifo;  // a pipe nobody writes to: opening it must not wait
  fifo.argv = {"mkfifo", clip("pipe.webm")};
  ASSERT_TRUE(runProcess(fifo, std::chrono::seconds(10)).value().ok());
  for (const char* name :
       {"missing.mp4", "empty.mp4", "noise.webm", "noise.mp4", "cut.mp4", "folder.mp4", "pipe.webm"}) {
    const auto v = openVideo(clip(name));
    ASSERT_FALSE(v) << name;
    EXPECT_NE(v.error().message().find(name), std::string::npos) << v.error().message();
  }
  // The libraries' own messages stay out of the program's output.
  EXPECT_EQ(cap.text().find("moov"), std::string::npos) << cap.text();
}

// Cut and damaged clips either fail to open or play and loop like any other; they never crash or hang.
TEST_F(VideoSourceTest, DamagedClipsStillLoop) {
  struct Case {
    const char* from;
    const char* to;
    double keep;  // fraction kept
    bool scramble;
  } cases[] = {{"busy.webm", "cut.webm", 0.6, false},
               {"busy.webm", "bad.webm", 1.0, true},
               {"busy.mp4", "cut2.mp4", 0.6, false},
               {"busy.mp4", "bad.mp4", 1.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string bytes = testing::readFile(clip(c.from));
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * c.keep));
    if (c.scramble)
      for (std::size_t i = bytes.size() / 3; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(bytes[i] ^ 0x55);
    testing::writeFile(*dir_ / c.to, bytes);
    auto v = openVideo(clip(c.to));
    if (!v) continue;
    for (int i = 0; i < 40; ++i) {
      (*v)->frameAt(static_cast<std::int64_t>(i) * 2 * kFrameNs);
      (*v)->frame();
      std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_TRUE((*v)->frameAt(0));  // an opened clip always has a picture
    (*v)->close();
  }
}

TEST_F(VideoSourceTest, CloseIsFinalAndPicturesOutliveIt) {
  auto v = openVideo(clip("grey.mp4"));
  ASSERT_TRUE(v);
  const VideoFrame held = (*v)->frame();
  ASSERT_TRUE(held);
  (*v)->close();
  (*v)->close();
  EXPECT_FALSE((*v)->frame());
  EXPECT_FALSE((*v)->frameAt(0));
  EXPECT_EQ(frameNumber(held), 0);
  closeVideo(nullptr);
  closeVideo(*v);
  // A source dropped without close stops its decoder too.
  auto w = openVideo(clip("grey.webm"));
  ASSERT_TRUE(w);
  w->reset();
}

class VideoSourceConcurrency : public VideoSourceTest {};

TEST_F(VideoSourceConcurrency, CloseWhileFramesAreAsked) {
  auto v = openVideo(clip("grey.webm"));
  ASSERT_TRUE(v);
  VidSrcPtr src = *v;
  std::atomic<bool> closed{false};
  std::atomic<int> afterClose{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 3; ++t)
    askers.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        const bool was = closed.load();
        const VideoFrame f = t == 0 ? src->frame() : src->frameAt((i % 40) * kFrameNs);
        if (was && f) afterClose.fetch_add(1);
        if (f) {
          EXPECT_EQ(f.pic->w, 320);
        }
      }
    });
  std::this_thread::sleep_for(milliseconds(20));
  src->close();
  closed.store(true);
  for (auto& a : askers) a.join();
  EXPECT_EQ(afterClose.load(), 0);
}

}  // namespace
}  // namespace lw
