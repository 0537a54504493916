#include "show/export/mp4_encoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "render/frame.h"
#include "testing/export_support.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Frame gradient(int w, int h, int k) {
  Frame f = newFrame(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &f.Pix[static_cast<std::size_t>((y * w + x) * 4)];
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((k * 20) & 0xFF);
    }
  }
  return f;
}

std::string errOf(const Status& s) { return s ? std::string() : s.error().message(); }

TEST(Mp4Encoder, StartRefusesBadSizeAndRate) {
  testing::TempDir dir;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    int w, h;
    double fps;
    std::string want;
  };
  const Case cases[] = {
      {1921, 1080, 30, "export: frame size 1921x1080 must be positive and even for H.264 yuv420p"},
      {16386, 2, 30, "export: frame size 16386x2 must be positive and even for H.264 yuv420p"},
      {0, 90, 30, "export: frame size 0x90 must be positive and even for H.264 yuv420p"},
      {160, 90, 0, "export: fps 0 must be positive"},
      {160, 90, -5, "export: fps -5 must be positive"},
      {160, 90, nan, "export: fps NaN must be positive"},
      {160, 90, inf, "export: fps +Inf must be positive"},
  };
  for (const Case& c : cases) {
    auto e = startMP4Encoder("ffmpeg", dir / "x.mp4", c.w, c.h, "", c.fps);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), c.want);
  }
  EXPECT_FALSE(fs::exists(dir / "x.mp4"));
  auto missing = startMP4Encoder(dir / "no-such-ffmpeg", dir / "x.mp4", 160, 90, "", 30);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("ffmpeg start: ")) << missing.error().message();
}

TEST(Mp4Encoder, DeclaredLevelHoldsTheStream) {
  struct Case {
    int w, h;
    double fps;
    const char* level;
  };
  const Case cases[] = {{1920, 1080, 24, "4.0"}, {1920, 1080, 30, "4.0"}, {1920, 1080, 60, "4.2"},
                        {128, 72, 5, "4.0"},     {3840, 2160, 30, "5.1"}, {3840, 2160, 60, "5.2"}};
  for (const Case& c : cases) EXPECT_EQ(h264LevelFor(c.w, c.h, c.fps), c.level) << c.w << "x" << c.h << "@" << c.fps;
  const auto args = mp4EncoderArgs("/o/v.mp4", 1920, 1080, 29.97, "");
  const std::vector<std::string> want{
      "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080",
      "-r", "29.97", "-i", "-", "-an", "-c:v", "libx264", "-preset", "medium", "-pix_fmt", "yuv420p",
      "-profile:v", "high", "-level", "4.0", "-b:v", "10M", "-movflags", "+faststart", "/o/v.mp4"};
  EXPECT_EQ(args, want);
}

TEST(Mp4Encoder, CappedBufKeepsTheLastBytesTrimmed) {
  cappedBuf b;
  b.Write("  \n");
  b.Write(std::string(5000, 'a'));
  b.Write("tail end\n");
  const std::string s = b.String();
  EXPECT_EQ(s.size(), 4096u - 1);  // the kept 4096 bytes minus the trailing newline
  EXPECT_TRUE(s.ends_with("aaatail end"));
}

// A real encode: H.264 High, yuv420p, the configured size and every frame; a frame of another size is
// refused without spoiling the encode; finishing twice gives the same result.
TEST(Mp4Encoder, RealEncodeWritesH264High) {
  testing::TempDir dir;
  const fs::path out = dir / "v.mp4";
  auto e = startMP4Encoder("ffmpeg", out, 160, 90, "1M", 30);
  ASSERT_TRUE(e) << e.error().message();
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE((*e)->writeFrame(gradient(160, 90, k)));
    if (k == 2) {
      EXPECT_EQ(errOf((*e)->writeFrame(gradient(162, 90, k))),
                "ffmpeg frame dimensions/byte count do not match configured 160x90 BGRA");
      Frame shortPix = gradient(160, 90, k);
      shortPix.Pix.pop_back();
      EXPECT_FALSE((*e)->writeFrame(shortPix));
    }
  }
  EXPECT_EQ((*e)->bytes(), 6 * 160 * 90 * 4);
  ASSERT_TRUE((*e)->close()) << (*e)->errText();
  EXPECT_TRUE((*e)->close());
  EXPECT_TRUE((*e)->abort());
  const auto p = testing::probeVideo(out);
  EXPECT_EQ(p.at("codec_name"), "h264");
  EXPECT_EQ(p.at("profile"), "High");
  EXPECT_EQ(p.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(p.at("width"), "160");
  EXPECT_EQ(p.at("height"), "90");
  EXPECT_EQ(p.at("nb_read_frames"), "6");
  EXPECT_EQ(p.at("level"), "40");
}

// At 60 fps a 1080p stream declares level 4.2: level 4.0 cannot carry 1080p60.
TEST(Mp4Encoder, FullHDAt60DeclaresLevel42) {
  testing::TempDir dir;
  const fs::path out = dir / "v60.mp4";
  auto e = startMP4Encoder("ffmpeg", out, 1920, 1080, "", 60);
  ASSERT_TRUE(e);
  for (int k = 0; k < 2; ++k) ASSERT_TRUE((*e)->writeFrame(gradient(1920, 1080, k)));
  ASSERT_TRUE((*e)->close()) << (*e)->errText();
  const auto p = testing::probeVideo(out);
  EXPECT_EQ(p.at("level"), "42");
  EXPECT_EQ(p.at("r_frame_rate"), "60/1");
}

// FFmpeg that fails, hangs or dies: the finish says "ffmpeg encode: ..." with its last error lines, a
// hung one is killed, and nothing is left running.
TEST(Mp4Encoder, FailingOrHungFFmpegReportsItsErrorTail) {
  testing::TempDir dir;
  mp4EncoderLimits fast;
  fast.stall = 300ms;
  fast.finish = 300ms;
  fast.afterKill = 300ms;
  struct Case {
    const char* name;
    std::string script;
    std::string want;  // the finish message begins with this
    std::string tail;  // and ends with this
  };
  const Case cases[] = {
      {"exits with an error", "cat >/dev/null; echo 'Unknown encoder libx264' >&2; exit 1",
       "ffmpeg encode: exit status 1: ", "Unknown encoder libx264"},
      {"refuses its input", "echo 'bad input' >&2; exit 3", "ffmpeg encode: exit status 3: ", "bad input"},
      {"stops reading", "echo 'stuck' >&2; exec sleep 60", "ffmpeg encode: signal: killed: ", "stuck"},
      {"never ends", "cat >/dev/null; echo 'flushing' >&2; exec sleep 60",
       "ffmpeg encode: no end 300 ms after its input closed (killed): ", "flushing"},
      {"talks a lot", "head -c 10000 /dev/zero | tr '\\0' 'x' >&2; echo ' last words' >&2; exit 1",
       "ffmpeg encode: exit status 1: x", "xxx last words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir bin;
    const fs::path ff = testing::fakeFFmpeg(bin.path(), c.script);
    auto e = startMP4EncoderContext(CancelToken(), ff, dir / "f.mp4", 160, 90, 30, "", fast);
    ASSERT_TRUE(e);
    for (int k = 0; k < 40; ++k) {
      if (!(*e)->writeFrame(gradient(160, 90, k))) break;
    }
    const Status s = (*e)->close();
    ASSERT_FALSE(s);
    const std::string m = s.error().message();
    EXPECT_TRUE(m.starts_with(c.want)) << m;
    EXPECT_TRUE(m.ends_with(c.tail)) << m;
    EXPECT_LE(m.size(), c.want.size() + cappedBuf::kCap);
    EXPECT_EQ(errOf((*e)->close()), m);
  }
}

// The context kills FFmpeg when it ends; the job's exit clean-up aborts and removes the partial file.
TEST(Mp4Encoder, CancelKillsAndRetireRemovesThePartialFile) {
  testing::TempDir dir;
  const fs::path out = dir / "part.mp4";
  std::atomic<bool> cancel{false};
  ffmpegCancellationContext ctx([&] { return cancel.load(); });
  auto e = startMP4EncoderContext(ctx.token(), "ffmpeg", out, 160, 90, 30, "");
  ASSERT_TRUE(e);
  for (int k = 0; k < 5; ++k) ASSERT_TRUE((*e)->writeFrame(gradient(160, 90, k)));
  cancel = true;
  ctx.stop();
  EXPECT_TRUE(ctx.token().canceled());
  std::unique_ptr<mp4Encoder> slot = std::move(*e);
  const Status s = slot->close();
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().message().starts_with("ffmpeg encode: signal: killed")) << s.error().message();
  testing::writeFile(out, "partial");
  retireMP4EncoderOnExit(slot, out);
  EXPECT_FALSE(slot);
  EXPECT_FALSE(fs::exists(out));

  // An empty slot leaves the file alone.
  testing::writeFile(out, "kept");
  std::unique_ptr<mp4Encoder> none;
  retireMP4EncoderOnExit(none, out);
  EXPECT_TRUE(fs::exists(out));
}

// The program comes from LW_FFMPEG or PATH and must pass a test encode.
TEST(Mp4Encoder, EnsureFFmpegFindsAndChecksTheProgram) {
  testing::TempDir bin;
  const fs::path bad = testing::fakeFFmpeg(bin.path(), "cat >/dev/null; echo 'no libx264 here' >&2; exit 1");
  struct Case {
    std::string env;
    std::string want;  // empty: success; else the error begins with this
  };
  const Case cases[] = {
      {"", ""},
      {bad.string(), "ffmpeg check: ffmpeg encode: exit status 1: no libx264 here"},
      {(bin / "missing").string(), "ffmpeg not found at "},
  };
  for (const Case& c : cases) {
    forgetVerifiedFFmpegForTesting();
    if (c.env.empty()) {
      unsetenv("LW_FFMPEG");
    } else {
      setenv("LW_FFMPEG", c.env.c_str(), 1);
    }
    auto p = ensureFFmpeg();
    if (c.want.empty()) {
      ASSERT_TRUE(p) << p.error().message();
      EXPECT_EQ(p->filename(), "ffmpeg");
    } else {
      ASSERT_FALSE(p) << c.env;
      EXPECT_TRUE(p.error().message().starts_with(c.want)) << p.error().message();
    }
  }
  unsetenv("LW_FFMPEG");
}

}  // namespace
}  // namespace lw
